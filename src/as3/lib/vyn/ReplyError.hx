package vyn;

/**
	Thrown by a command whose reply cannot be read as a value. The message is one of "Bad string",
	"Bad array", "Bad object", "Bad number", "Syntax error" and "Unterminated comment"; `at` is the
	position in `text`, the reply as it arrived.
**/
class ReplyError extends flash.errors.Error {
	public var at(default, null):Int;
	public var text(default, null):String;

	public function new(message:String, at:Int, text:String) {
		super(message);
		this.name = "ReplyError";
		this.at = at;
		this.text = text;
	}
}
