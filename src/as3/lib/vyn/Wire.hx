package vyn;

/**
	The texts of the call protocol, written and read exactly as the bridge movie of older movies
	does, so that the runtime cannot tell the two apart.
**/
class Wire {
	/** Joins the function path and the arguments of a call from the runtime. **/
	public static inline var FIELD_SEPARATOR = "!}}v{}!";

	/** Starts the argument text of a call to the runtime. **/
	public static inline var ARGUMENT_MARKER = "<{tarn}>";

	/** The function that receives event records. **/
	public static inline var DISPATCH_EVENT = "vyn.__dispatchEvent";

	/**
		The argument of "vyn.flash9ready" that asks the runtime for the event records through the
		event callback too: a movie that does not send it gets handler calls there only.
	**/
	public static inline var EVENT_RECORDS = "eventRecords";

	/** Every occurrence replaced, searching on after each inserted text; the player's own split keeps empty pieces. **/
	public static function replace(text:String, search:String, by:String):String {
		return text.split(search).join(by);
	}

	/** The player's own conversion to text, as the bridge's String(): a list reads "a,b", not "[a,b]". **/
	public static function text(value:Dynamic):String {
		return untyped __global__["String"](value);
	}

	/** Commas, double quotes and ampersands written as the runtime's escape sequences. **/
	public static function escape(text:String):String {
		text = replace(text, ",", "@co@");
		text = replace(text, "\"", "@dq@");
		return replace(text, "&", "@amp@");
	}

	/**
		The argument text of a call: the marker and every argument in double quotes, joined by
		commas, or the empty text without arguments. Arguments that are not texts are escaped once
		written as text: an unescaped comma in a list would split it into several arguments.
	**/
	public static function argumentText(args:Array<Dynamic>):String {
		if (args.length == 0)
			return "";
		var quoted = new Array<String>();
		for (a in args)
			quoted.push("\"" + escape(text(a)) + "\"");
		return ARGUMENT_MARKER + quoted.join(",");
	}

	/** The leading decimal digits as a number (leading zeros are not octal); no digits read as 0. **/
	public static function decimal(text:String):Int {
		var value = 0;
		if (text == null)
			return 0;
		for (i in 0...text.length) {
			var digit = text.charCodeAt(i) - 48;
			if (digit < 0 || digit > 9)
				break;
			value = value * 10 + digit;
		}
		return value;
	}

	/** A form id as the runtime writes it into the bridge: six digits with leading zeros. **/
	public static function sixDigits(value:Int):String {
		var digits = Wire.text(value);
		while (digits.length < 6)
			digits = "0" + digits;
		return digits;
	}

	/** Everything before the first separator, and everything after it (null without one). **/
	public static function splitOnce(text:String, separator:String):Array<String> {
		var at = text.indexOf(separator);
		if (at < 0)
			return [text, null];
		return [text.substring(0, at), text.substring(at + separator.length)];
	}
}
