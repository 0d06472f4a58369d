import flash.display.Sprite;
import flash.text.TextField;
import flash.text.TextFormat;
import vyn.Vyn;

/**
	The ActionScript 3 sample: one movie for both forms of the project. Each form lists the forms
	of the application; the main form also sets the application's title, starts a timer that ticks
	every second, and shows the size of its window whenever it is resized.
**/
class Main extends Sprite {
	var text:TextField;
	var ticks = 0;

	static function main() {
		flash.Lib.current.addChild(new Main());
	}

	function new() {
		super();
		text = new TextField();
		text.defaultTextFormat = new TextFormat("_sans", 16, 0xFFFFFF);
		text.width = 600;
		text.height = 440;
		text.x = 20;
		text.y = 20;
		text.multiline = true;
		text.wordWrap = true;
		addChild(text);
		// This object's public methods receive the runtime's handler calls (onAppTimer1 below).
		Vyn.start(ready, this);
	}

	function ready(available:Bool) {
		if (!available) {
			say("No runtime answered: this movie plays inside a packaged vyn application.");
			return;
		}
		var form:String = Vyn.thisForm.__id;
		var names = vyn.Application.getFormNames();
		say("This is form \"" + form + "\" (id " + Vyn.formId + ") of " + names.length + ": " + names.join(", ") + ".");
		if (form != "main")
			return;
		vyn.Application.settitle("ActionScript 3 Sample");
		vyn.Application.Timer.start(1, 1000, true);
		// Every form event record reaches the listeners of vyn.Application.
		vyn.Application.addEventListener(vyn.Events.FormResize, function(event:Dynamic) {
			say("Resized to " + event.width + " x " + event.height + ".");
			vyn.Application.settitle("ActionScript 3 Sample (" + event.width + " x " + event.height + ")");
		});
	}

	public function onAppTimer1(count:String) {
		ticks++;
		say("Tick " + count + ".");
	}

	function say(line:String) {
		text.appendText(line + "\n");
		if (text.numLines > 20)
			text.text = text.text.substr(text.text.indexOf("\r") + 1);
	}
}
