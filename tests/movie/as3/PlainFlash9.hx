import flash.external.ExternalInterface;

/**
	A Flash 9 movie made for the runtime's protocol without the ActionScript 3 library, as such
	movies were made before it: it shakes hands itself, declares itself with "vyn.flash9ready"
	without asking for the event records, and knows only its handler names in its event callback.
	It reports every text the callback receives, and a name it does not know as such: a real movie
	of this kind could throw there.
**/
class PlainFlash9 {
	static function main() {
		ExternalInterface.addCallback("VYNAS3EVENTCALLBACK", receive);
		var form:String = ExternalInterface.call("vyn.hasEI", null);
		ExternalInterface.call("vyn.initialise", form, "");
		ExternalInterface.call("vyn.initforms", form, "");
		ExternalInterface.call("vyn.flash9ready", form, "<{tarn}>");
		ExternalInterface.call("vynTest.mark", "plainReady");
	}

	static function receive(text:String):Void {
		var name = text.split("!}}v{}!")[0];
		var known = name == "onFormResize" || name == "finish";
		ExternalInterface.call("vynTest.event", [known ? "handler" : "unknown function", text]);
		if (name == "finish")
			ExternalInterface.call("vynTest.mark", "finished");
	}
}
