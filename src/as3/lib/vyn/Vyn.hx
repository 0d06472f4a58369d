package vyn;

import flash.external.ExternalInterface;

/**
	The `vyn` scripting interface for ActionScript 3 movies: the handshake with the runtime, the
	namespace built from its descriptor, calls, replies and events.

	```haxe
	Vyn.start(function(ready) {
		if (ready) vyn.Application.settitle("Hello");
	}, this);
	```
**/
class Vyn {
	/** Given as the last argument, runs a handshake command at once. **/
	public static var SYNC(default, null):Marker = new Marker("vyn.SYNC");

	/**
		Given as the last argument, runs a module command later, after the current script has
		returned; a function just before it receives the reply's value.
	**/
	public static var ASYNC(default, null):Marker = new Marker("vyn.ASYNC");

	/**
		The namespace as the runtime describes it, for dynamic access to every class, extension
		modules included: `Vyn.vyn.Extensions.Zip.compress("a.txt")`. Null before `start`.
	**/
	public static var vyn(default, null):Dynamic = null;

	/**
		Whether the runtime answered the handshake. Without a runtime the namespace is still
		there, built from the classes every runtime describes, and every command, property and
		listener of it does nothing: commands send nothing and answer no value (null).
	**/
	public static var available(default, null):Bool = false;

	/** This movie's form id as it travels with every call: six digits. **/
	public static var formId(default, null):String = "000000";

	/**
		Functions the runtime may call by name (`callFunction` of an extension, an event handler)
		that the handler object given to `start` does not have: `Vyn.functions.onFormResize = f`.
	**/
	public static var functions(default, null):Dynamic = {};

	/**
		This movie's own form under `vyn.Forms` (`thisForm` in the form list); without a runtime
		an object whose commands do nothing. Null before `start`.
	**/
	public static var thisForm(default, null):Dynamic = null;

	static var handlers:Dynamic = null;
	static var started = false;
	static var root:VynClass;

	/** `start` found no runtime: nothing is sent any more. **/
	@:allow(vyn)
	static var absent(default, null) = false;

	/**
		Performs the handshake once: "vyn.hasEI", "vyn.initialise" (the classes), "vyn.initforms"
		(`vyn.Forms` and `thisForm`), then "vyn.flash9ready" asking for the event records, after
		which the runtime sends this movie its events. `ready` is called before `start` returns, with true when the runtime
		answered and false when there is none (the movie plays on without it).

		`handlers` is the object whose methods the runtime calls by name (`onFormResize` with
		the event's handler arguments): usually the document class. The form id is the runtime's
		count of movies that have started, which equals this movie's form id when every form's
		movie asks once, in the order the forms were made (the bridge of older movies does);
		give `formId` to use another.
	**/
	public static function start(?ready:Bool->Void, ?handlers:Dynamic, ?formId:Null<Int>):Void {
		if (!started) {
			started = true;
			Vyn.handlers = handlers;
			available = handshake(formId);
		}
		if (ready != null)
			ready(available);
	}

	static function handshake(givenFormId:Null<Int>):Bool {
		var namespace = namespaceRoot();
		namespace.__setMember("SYNC", SYNC);
		namespace.__setMember("ASYNC", ASYNC);
		vyn = namespace;
		if (!ExternalInterface.available)
			return withoutRuntime();
		// Offered before the runtime learns of it, so that no event finds it missing.
		ExternalInterface.addCallback("VYNAS3EVENTCALLBACK", receive);
		var reply:Dynamic = ExternalInterface.call("vyn.hasEI", null);
		if (reply == null || Wire.text(reply) == "undefined" || Wire.text(reply) == "null")
			return withoutRuntime();
		formId = Wire.sixDigits(givenFormId != null ? givenFormId : Wire.decimal(Wire.text(reply)));
		root.__setMember("formid", formId);
		buildClasses(command("vyn.initialise", [SYNC]));
		loadForms();
		// The records come through the callback only when asked for: the listeners need them.
		command("vyn.flash9ready", [Wire.EVENT_RECORDS, SYNC]);
		return true;
	}

	/**
		No runtime answered: the namespace is built from the classes every runtime describes, so
		that their properties, constants and commands are there and do nothing, and any other name
		reads as a class object that does nothing either (see VynClass).
	**/
	static function withoutRuntime():Bool {
		absent = true;
		buildClasses(Descriptor.FIXED);
		var forms = classObject("Forms");
		if (forms != null)
			thisForm = forms.__quiet("thisForm");
		return false;
	}

	static function namespaceRoot():VynClass {
		if (root == null)
			root = new VynClass("", null, false);
		return root;
	}

	/**
		The class object whose events a typed declaration listens to, made now when the
		descriptor has not made it (before `start`, or a class the runtime did not describe), so
		that a listener added early is kept.
	**/
	@:allow(vyn)
	static function eventTarget(path:String):VynClass {
		return ensureClass(path);
	}

	/** The class object of a dotted path below `vyn` ("Application.Timer"), or null. **/
	public static function classObject(path:String):VynClass {
		if (root == null)
			return null;
		if (path == null || path == "")
			return root;
		var target = root;
		for (name in path.split(".")) {
			target = target.__child(name);
			if (target == null)
				return null;
		}
		return target;
	}

	/**
		Runs a command of the runtime ("vyn.Application.settitle") with its arguments, as the
		namespace's class objects do, and gives the reply: a module command's reply read as a
		value (null when there is none), a handshake command's as text. `Vyn.ASYNC` as the last
		argument defers the call, and a function before it receives the value. A reply that cannot
		be read throws a `ReplyError`.
	**/
	public static function command(name:String, args:Array<Dynamic>, ?instanceId:String):Dynamic {
		return run(name, args, instanceId, false);
	}

	/**
		The same for a command that answers plain text (a path, a file name): the reply as it
		arrived, or null for no reply, without reading it as a value.
	**/
	public static function commandText(name:String, args:Array<Dynamic>):String {
		return run(name, args, null, true);
	}

	/** The arguments up to the last one given: optional ones left out at the end are not sent. **/
	public static function given(args:Array<Dynamic>):Array<Dynamic> {
		var count = args.length;
		while (count > 0 && args[count - 1] == null)
			count--;
		return args.slice(0, count);
	}

	static function run(name:String, args:Array<Dynamic>, instanceId:String, plain:Bool):Dynamic {
		var list = new Array<Dynamic>();
		if (instanceId != null)
			list.push(instanceId);
		for (a in args)
			list.push(a);
		var special = name.lastIndexOf(".") == 3;
		var last:Dynamic = list.length > 0 ? list[list.length - 1] : null;
		var synchronous = special ? last == SYNC : last != ASYNC;
		if (list.length > 0 && (last == SYNC || last == ASYNC))
			list.pop();
		if (synchronous)
			return send(name, list, special || plain);
		var callback:Dynamic = null;
		if (list.length > 0 && Dyn.isFunction(list[list.length - 1]))
			callback = list.pop();
		Dyn.later(function() {
			var value = send(name, list, special || plain);
			if (callback != null)
				Dyn.call(null, callback, [value]);
		});
		return null;
	}

	static function send(name:String, list:Array<Dynamic>, asText:Bool):Dynamic {
		// Without a runtime (or without ExternalInterface, where calling it would throw) a
		// command is a quiet no-op.
		if (absent || !ExternalInterface.available)
			return null;
		var reply:Dynamic = ExternalInterface.call(name, formId, Wire.argumentText(list));
		if (asText)
			return reply == null ? null : Wire.text(reply);
		var value = readReply(reply);
		if (name == "vyn.Application.createForm")
			loadForms();
		return value;
	}

	/** No reply, or an empty one, is no value; anything else must read as one. **/
	static function readReply(reply:Dynamic):Dynamic {
		if (reply == null)
			return null;
		var text = Wire.text(reply);
		if (text == "")
			return null;
		var failure:Reply = null;
		var value = Reply.read(text, function(r) if (r.error != null) failure = r);
		if (failure != null)
			throw new ReplyError(failure.error, failure.at, text);
		return value;
	}

	// --- the namespace -----------------------------------------------------------------------

	/**
		Class entries end in "<{!z!!}>"; each holds the class path and, after "<{!!z!!}>", the
		properties, each ending in "<{!z!}>", with name, type, access and value separated by
		"<{z}>". A name beginning with "@" is an instance class.
	**/
	static function buildClasses(descriptor:String):Void {
		if (descriptor == null)
			return;
		for (entry in descriptor.split("<{!z!!}>")) {
			if (entry == "")
				continue;
			var parts = Wire.splitOnce(entry, "<{!!z!!}>");
			var cls = ensureClass(parts[0]);
			if (parts[1] == null)
				continue;
			for (text in parts[1].split("<{!z!}>")) {
				if (text == "")
					continue;
				var fields = text.split("<{z}>");
				cls.__addProperty(new Property(fields[0], fields[1], fields[2], fields[3]));
			}
		}
	}

	static function ensureClass(path:String):VynClass {
		var parent = namespaceRoot();
		for (name in path.split(".")) {
			var instanceClass = name.charAt(0) == "@";
			if (instanceClass)
				name = name.substr(1);
			var child = parent.__child(name);
			if (child == null) {
				child = new VynClass(name, parent, instanceClass);
				parent.__addChild(child);
			}
			parent = child;
		}
		return parent;
	}

	/**
		The form list: entries ending in "<{!z!!}>", with name, type and, for this movie's form,
		"thisForm", separated by "<{!z!}>". Asked again whenever the movie looks for a form that
		`vyn.Forms` does not have yet, and after `createForm`.
	**/
	@:allow(vyn.VynClass)
	static function loadForms():Void {
		var forms = classObject("Forms");
		if (forms == null)
			return;
		var reply:String = command("vyn.initforms", [SYNC]);
		if (reply == null)
			return;
		for (entry in reply.split("<{!z!!}>")) {
			if (entry == "")
				continue;
			var fields = entry.split("<{!z!}>");
			var form:VynInstance = forms.__instance(fields[0]);
			if (form == null) {
				form = forms.__create([fields[0], fields[1]]);
				forms.__setMember(fields[0], form);
			}
			if (fields[2] == "thisForm") {
				forms.__setMember("thisForm", form);
				thisForm = form;
			}
		}
	}


	// --- calls and events from the runtime ---------------------------------------------------

	/**
		The event callback: a function path and its arguments joined by "!}}v{}!". An event
		record ("vyn.__dispatchEvent") goes to its class object; any other path names a function.
	**/
	static function receive(text:Dynamic):Dynamic {
		var pieces = Wire.text(text).split(Wire.FIELD_SEPARATOR);
		var path = pieces.shift();
		if (path == Wire.DISPATCH_EVENT)
			dispatchRecord(pieces[0], pieces[1], pieces[2], pieces[3]);
		else
			callFunction(path, pieces);
		return null;
	}

	/**
		A path without "." names a method of the handler object or, failing that, a member of
		`Vyn.functions`; otherwise the owner is the object the path names before its last dot
		("vyn" names the namespace). It is called with the arguments, all texts.
	**/
	static function callFunction(path:String, args:Array<String>):Void {
		var dot = path.lastIndexOf(".");
		var owner:Dynamic;
		var fn:Dynamic = null;
		if (dot < 0) {
			owner = handlers;
			fn = Dyn.field(owner, path);
			if (!Dyn.isFunction(fn)) {
				owner = functions;
				fn = Dyn.field(owner, path);
			}
		} else {
			owner = findObject(path.substring(0, dot));
			if (owner != null)
				fn = Dyn.field(owner, path.substring(dot + 1));
		}
		if (Dyn.isFunction(fn))
			Dyn.call(owner, fn, cast args);
	}

	static function findObject(path:String):Dynamic {
		var names = path.split(".");
		var first = names.shift();
		var target:Dynamic;
		if (first == "vyn") {
			target = root;
		} else {
			target = Dyn.field(handlers, first);
			if (target == null)
				target = Dyn.field(functions, first);
		}
		for (name in names) {
			if (target == null)
				return null;
			target = Dyn.field(target, name);
		}
		return target;
	}

	/**
		An event record: the target is the class object of the class name (an instance of it when
		the instance id names one); the event object has `type` and one field per parameter, a
		value beginning with "[" read as a list.
	**/
	static function dispatchRecord(type:String, className:String, instanceId:String, parameters:String):Void {
		var cls = classObject(className == null ? "" : className);
		if (cls == null || type == null)
			return;
		var event:Dynamic = {type: type};
		if (parameters != null && parameters != "") {
			for (pair in parameters.split("<{!z!}>")) {
				if (pair == "")
					continue;
				var parts = Wire.splitOnce(pair, "<{z}>");
				var value:Dynamic = parts[1];
				if (value != null && parts[1].charAt(0) == "[") {
					var list = Reply.read(parts[1], null, true);
					if (list != null)
						value = list;
				}
				Dyn.setField(event, parts[0], value);
			}
		}
		var instance = instanceId != null && instanceId != "" ? cls.__instance(instanceId) : null;
		if (instance != null)
			instance.dispatchEvent(event);
		else
			cls.dispatchEvent(event);
	}
}
