import flash.external.ExternalInterface;
import vyn.Vyn;
import vyn.ReplyError;

/**
	The test movie of the ActionScript 3 library: started by the page, it performs the handshake
	with the runtime's own command execution behind the page, checks what the library built and
	what its calls and replies carry, and reports every check to the page. The handler methods at
	the end receive the runtime's calls into the movie, which the page hands over later.
**/
class LibraryTest {
	static var self:LibraryTest;

	static function main() {
		self = new LibraryTest();
	}

	function new() {
		mark("movie");
		var mode:String = ExternalInterface.call("vynTest.mode");
		var readyCalls = 0;
		var readyValue:Null<Bool> = null;
		Vyn.start(function(ready) {
			readyCalls++;
			readyValue = ready;
		}, this);
		same("ready", "ready called once, before start returns", readyCalls, 1);
		if (mode == "none" || mode == "silent") {
			same("none", "no runtime: ready(false)", readyValue, false);
			withoutRuntime();
			return;
		}
		same("ready", "ready(true)", readyValue, true);
		same("ready", "form id from vyn.hasEI", Vyn.formId, "000000");
		// A second start does not shake hands again.
		Vyn.start(function(ready) same("ready", "second start answers at once", ready, true));
		classes();
		forms();
		calls();
		replies();
		errors();
		asyncCalls();
		listeners();
		mark("eventsReady");
	}

	// --- reporting -----------------------------------------------------------------------------

	static function mark(name:String) {
		ExternalInterface.call("vynTest.mark", name);
	}

	static function show(value:Dynamic):String {
		if (Std.isOfType(value, String))
			return "\"" + value + "\"";
		if (Std.isOfType(value, Array))
			return "[" + [for (v in (value : Array<Dynamic>)) show(v)].join(",") + "]";
		return Std.string(value);
	}

	static function check(group:String, name:String, ok:Bool, detail:String = "") {
		ExternalInterface.call("vynTest.check", group, name, ok, detail);
	}

	static function same(group:String, name:String, actual:Dynamic, expected:Dynamic) {
		check(group, name, show(actual) == show(expected), "got " + show(actual) + ", expected " + show(expected));
	}

	static function event(values:Array<Dynamic>) {
		ExternalInterface.call("vynTest.event", [for (v in values) show(v)]);
	}

	// --- without a runtime: every call does nothing, and ready(false) is the only sign ---------

	static function quietly(name:String, action:Void->Dynamic, expected:Dynamic = null) {
		try {
			same("none", name, action(), expected);
		} catch (e:Dynamic) {
			check("none", name, false, "threw " + Std.string(e));
		}
	}

	function withoutRuntime() {
		var v:Dynamic = Vyn.vyn;
		var listener = function(e:Dynamic) event(["listener without a runtime"]);
		same("none", "not available", Vyn.available, false);
		quietly("typed addEventListener", function() {
			vyn.Application.addEventListener(vyn.Events.FormResize, listener);
			vyn.Application.removeEventListener(vyn.Events.FormResize, listener);
			return null;
		});
		quietly("typed listener of a module inside a module", function() {
			vyn.Application.Timer.addEventListener(vyn.Events.Timer + "1", listener);
			return null;
		});
		quietly("typed command", function() {
			vyn.Application.settitle("x");
			vyn.Application.Timer.start(1, 10, true);
			return vyn.Application.getFormNames();
		});
		quietly("typed plain-text command", function() return vyn.Application.getpath());
		quietly("typed getter", function() return vyn.Application.gettitle());
		quietly("command of a class", function() return v.Application.settitle("x"));
		quietly("command of a module inside a module", function() return v.Application.Timer.stopAll());
		quietly("property read", function() return v.Application.title);
		quietly("property write", function() {
			v.Application.title = "y";
			return v.Application.title;
		});
		quietly("constant", function() return v.System.isUsingEI, "true");
		quietly("constant the runtime computes", function() return v.Application.filename, "");
		quietly("command of an extension", function() return v.Extensions.Zip.pack("a.txt"));
		quietly("command of an unknown class", function() return v.No.Such.Thing.here(1));
		quietly("listener of a class", function() {
			v.Application.addEventListener("FormResize", listener);
			v.Extensions.Zip.addEventListener("Packed", listener);
			return null;
		});
		quietly("a form's command", function() return v.Forms.main.close());
		quietly("this form", function() {
			Vyn.thisForm.onMoved = listener;
			return Vyn.thisForm.getx();
		});
		quietly("an object of an instance class", function() return v.Browser.create(100, 200).navigate("x"));
		quietly("Vyn.command", function() return Vyn.command("vyn.Application.settitle", ["x"]));
		quietly("Vyn.commandText", function() return Vyn.commandText("vyn.Application.getpath", []));
		quietly("handshake command", function() return v.initppsv(Vyn.SYNC));
		quietly("ASYNC answers nothing at once", function() {
			return v.Application.getFormNames(function(names) {
				same("none", "ASYNC's function gets no value", names, null);
				mark("checksDone");
			}, Vyn.ASYNC);
		});
	}

	// --- what the handshake built --------------------------------------------------------------

	function classes() {
		var v:Dynamic = Vyn.vyn;
		same("classes", "path constant, backslashes single", v.Application.path, "C:\\Apps\\");
		same("classes", "filename constant", v.Application.filename, "demo.exe");
		same("classes", "string constant of a computed value", v.System.screenWidth, "1024");
		same("classes", "boolean constant", v.System.isUsingEI, "true");
		same("classes", "nested class path", Vyn.classObject("Application.Timer").__path, "Application.Timer");
		same("classes", "extension module from the descriptor", Vyn.classObject("Extensions.Echo").__path, "Extensions.Echo");
		same("classes", "no class for an unknown path", Vyn.classObject("Nothing.Here"), null);
		check("classes", "instance class", Vyn.classObject("Browser").__instanceClass);
		same("classes", "SYNC on the namespace", Std.string(v.SYNC), "vyn.SYNC");
	}

	function forms() {
		var v:Dynamic = Vyn.vyn;
		var main:Dynamic = v.Forms.main;
		same("forms", "thisForm is this movie's form", Vyn.thisForm == main, true);
		same("forms", "form id is its name", main.__id, "main");
		same("forms", "a transparent form", v.Forms.palette.__id, "palette");
		same("forms", "createForm answers", v.Application.createForm("child", "standard", "child.swf", 0, 0, 100, 100), true);
		same("forms", "a new form appears under Forms", v.Forms.child.__id, "child");
		same("forms", "form names as a list, typed", vyn.Application.getFormNames(), ["main", "palette", "child"]);
		// An object of another instance class: the runtime makes it and answers its id, which
		// its commands carry first.
		var http:Dynamic = v.HTTP.create();
		same("instances", "the id the runtime answered", [http.__id, http.__loaded, http.id], ["3", true, 3]);
		same("instances", "a command carries the id first", http.args("x"), ["3", "x"]);
	}

	// --- calls: arguments as the runtime receives them -----------------------------------------

	function calls() {
		var v:Dynamic = Vyn.vyn;
		vyn.Application.settitle(TITLE);
		same("call", "each kind of argument as the runtime decodes it",
			v.Extensions.Echo.args("a,b", 5, 2.5, true, [1, 2], "x&y", "", "q\"q", "<{tarn}>", TITLE),
			["a,b", "5", "2.5", "true", "1,2", "x&y", "", "q\"q", "<{tarn}>", TITLE]);
		same("call", "no arguments", v.Extensions.Echo.args(), []);
		same("call", "typed command entry", Vyn.command("vyn.Extensions.Echo.args", ["z"]), ["z"]);
		same("call", "handshake command with SYNC answers text", v.initppsv(Vyn.SYNC), "invalid");
		same("call", "a plain-text answer through the typed declaration", vyn.Application.getpath(), "C:\\Apps\\demo.exe");
		// A getset property writes through set + name and reads through get + name.
		same("call", "reading a property: the title so far", v.Application.title, TITLE);
		v.Application.title = "by property";
		same("call", "reading a property after writing it", v.Application.title, "by property");
		same("call", "the typed getter", vyn.Application.gettitle(), "by property");
	}

	public static inline var TITLE = "New, \"t\" & co <b> 1 > 0 \\ end \u00e9\u{1F600}";

	// --- replies: each kind of value -----------------------------------------------------------

	function replies() {
		var echo:Dynamic = Vyn.vyn.Extensions.Echo;
		same("reply", "list", echo.echo("[1,\"a\",true,[]]"), [1, "a", true, []]);
		same("reply", "integer", echo.echo("42"), 42);
		same("reply", "negative number with exponent", echo.echo("-1.5e2"), -150);
		same("reply", "leading zeros are decimal", echo.echo("010"), 10);
		same("reply", "true", echo.echo("true"), true);
		same("reply", "false", echo.echo("false"), false);
		same("reply", "null", echo.echo("null"), null);
		same("reply", "empty reply is no value", echo.echo(""), null);
		same("reply", "text with a quote", echo.echo("\"say \"hi\"\""), "say \"hi\"");
		same("reply", "text with backslashes stays as sent", echo.echo("\"C:\\Apps\\\""), "C:\\Apps\\");
		// A quote escaped by the module with a backslash keeps the backslash: modules leave
		// their quotes as they are, and the runtime escapes them.
		same("reply", "a backslash before a quote stays", echo.echo("\"say \\\"hi\\\"\""), "say \\\"hi\\\"");
		// Numbers are the player's doubles: past 2^53 an integer is rounded; a text keeps it.
		same("reply", "an integer past 2^53 is rounded", echo.echo("9007199254740993"), 9007199254740992.0);
		same("reply", "the same integer as a text", echo.echo("\"9007199254740993\""), "9007199254740993");
		// Outside a list the runtime writes every double quote of a reply as "@q@", so objects
		// and XML attributes travel inside lists.
		var object:Dynamic = echo.echo("[{\"a\": 1, \"b\": [2, \"c\"]}]")[0];
		same("reply", "object", [object.a, object.b], [1, [2, "c"]]);
		var date:Date = echo.echo("#86400000#");
		same("reply", "date", date.getTime(), 86400000);
		var xml:Dynamic = echo.echo("<r><i>x</i><!-- c --></r>");
		same("reply", "XML value", [Std.string(xml.name()), Std.string(xml.i)], ["r", "x"]);
		var attributed:Dynamic = echo.echo("[<r a=\"1\"/>,#0#]");
		same("reply", "XML with an attribute, and a date, in a list",
			[Std.string(attributed[0].attribute("a")), (attributed[1] : Date).getTime()], ["1", 0]);
	}

	// --- what goes wrong -----------------------------------------------------------------------

	static function replyError(text:String):String {
		try {
			Vyn.vyn.Extensions.Echo.echo(text);
		} catch (e:ReplyError) {
			return e.name + ": " + e.message + " at " + e.at;
		}
		return "no error";
	}

	static function pathError():String {
		try {
			Vyn.vyn.Application.getpath();
		} catch (e:ReplyError) {
			return e.name + ": " + e.message + " at " + e.at;
		}
		return "no error";
	}

	// The way most Haxe code catches: through haxe.Exception, which asks the player for a stack.
	static function caught(text:String):String {
		try {
			Vyn.vyn.Extensions.Echo.echo(text);
		} catch (e:haxe.Exception) {
			return "caught " + e.message;
		}
		return "no error";
	}

	function errors() {
		same("errors", "caught as a haxe.Exception", caught("{"), "caught Bad object");
		same("errors", "unreadable list", replyError("[1,2"), "ReplyError: Bad array at 4");
		same("errors", "unreadable word", replyError("maybe"), "ReplyError: Syntax error at 0");
		same("errors", "text after the value", replyError("1 2"), "ReplyError: Syntax error at 2");
		same("errors", "unterminated text", replyError("\"abc"), "ReplyError: Bad string at 4");
		same("errors", "the movie goes on after a caught error", replyError("7"), "no error");
		same("errors", "a plain-text answer does not read as a value", pathError(), "ReplyError: Syntax error at 0");
		same("errors", "missing method: no value", Vyn.vyn.Application.noSuchMethod(1), null);
		same("errors", "missing module: no value", Vyn.command("vyn.Nothing.here", []), null);
	}

	// --- ASYNC: a deferred call with its callback ----------------------------------------------

	function asyncCalls() {
		var v:Dynamic = Vyn.vyn;
		var before = true;
		var returned = v.Extensions.Echo.echo("[7]", function(value) {
			same("async", "the callback gets the value, after the script returned", [value, before], [[7], false]);
			mark("asyncDone");
		}, Vyn.ASYNC);
		same("async", "an ASYNC call answers nothing at once", returned, null);
		v.Application.settitle("later", Vyn.ASYNC);
		v.Extensions.Echo.args("after the ASYNC calls");
		before = false;
	}

	// --- events --------------------------------------------------------------------------------

	static var listenerCalls = 0;

	function listeners() {
		var v:Dynamic = Vyn.vyn;
		v.Application.FormResizeHandler = function(e:Dynamic) event(["FormResizeHandler", e.type, e.formname, e.clientWidth]);
		v.Application.onFormResize = function(e:Dynamic) event(["Application.onFormResize", e.type, e.height]);
		var listener = function(e:Dynamic) event(["listener", e.type, e.width]);
		var removed = function(e:Dynamic) event(["removed listener"]);
		v.Application.addEventListener("FormResize", listener);
		v.Application.addEventListener("FormResize", listener);
		v.Application.addEventListener("FormResize", removed);
		v.Application.removeEventListener("FormResize", removed);
		v.Application.addEventListener("DragDrop", {DragDrop: function(e:Dynamic) event(["object listener", e.type, e.files])});
		vyn.Application.Timer.addEventListener(vyn.Events.Timer + "3", function(e:Dynamic) event(["Timer listener", e.type, e.count]));
		v.Extensions.Echo.addEventListener("Echoed", function(e:Dynamic) event(["extension listener", e.type, e.what]));
		Vyn.thisForm.onMoved = function(e:Dynamic) event(["form onMoved", e.x]);
		Vyn.functions.globalOnly = function(a:String) event(["Vyn.functions.globalOnly", a]);
		Vyn.functions.helpers = {greet: function(a:String, b:String) event(["helpers.greet", a, b])};
		vyn.Application.Timer.start(3, 100, true);
	}

	// The runtime calls these by name with the handler arguments, all texts.
	public function onFormResize(name:String, clientWidth:String, clientHeight:String, width:String, height:String) {
		event(["onFormResize", name, clientWidth, clientHeight, width, height]);
	}

	public function onAppTimer3(count:String) {
		event(["onAppTimer3", count]);
	}

	public function onDragDrop(files:String) {
		event(["onDragDrop", files]);
	}

	public function finish(a:String, b:String) {
		event(["finish", a, b]);
		mark("finished");
	}
}
