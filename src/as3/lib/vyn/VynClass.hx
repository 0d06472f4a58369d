package vyn;

import flash.utils.Proxy;

/**
	A class object of the namespace (`vyn`, `vyn.Application`, `vyn.Extensions.Zip`), built from
	the descriptor. Members it does not define are commands of the runtime:
	`cls.compress("a.txt")` runs "vyn.<path>.compress". Reading a property calls "get" + name,
	writing it "set" + name; constants come from the descriptor. Anything else assigned to it
	(`onFormResize`, a handler) is kept as its own member.

	Its own state is kept in members whose names begin with "__", which no command or property
	of the runtime has.
**/
class VynClass extends Proxy {
	public var __name(default, null):String;
	public var __path(default, null):String;
	public var __parent(default, null):VynClass;

	/** Whether the movie makes objects of it (`create`); Forms makes one per form. **/
	public var __instanceClass(default, null):Bool;

	var __children:Table<VynClass> = new Table();
	var __properties:Table<Property> = new Table();
	var __constructorParameters:Array<String> = [];
	var __members:Table<Dynamic> = new Table();
	var __values:Table<Dynamic> = new Table();
	var __listeners:Listeners = new Listeners();
	var __instances:Table<VynInstance> = new Table();

	@:allow(vyn.Vyn)
	function new(name:String, parent:VynClass, instanceClass:Bool) {
		super();
		__name = name;
		__parent = parent;
		__path = parent == null || parent.__path == "" ? name : parent.__path + "." + name;
		__instanceClass = instanceClass;
	}

	/** The runtime's command for a method of this class: "vyn." + path + "." + method. **/
	public function __command(method:String):String {
		return __path == "" ? "vyn." + method : "vyn." + __path + "." + method;
	}

	public function __child(name:String):VynClass {
		return __children.get(name);
	}

	/** A member the movie gave this object, found without asking the runtime. **/
	public function __member(name:String):Dynamic {
		return __members.get(name);
	}

	public function addEventListener(type:String, listener:Dynamic):Void {
		__listeners.add(type, listener);
	}

	public function removeEventListener(type:String, listener:Dynamic):Void {
		__listeners.remove(type, listener);
	}

	/** Runs type + "Handler", "on" + Type, then the listeners of the event's type. **/
	public function dispatchEvent(event:Dynamic):Void {
		__listeners.dispatch(this, __member, event);
	}

	// --- built from the descriptor and the form list ---------------------------------------------

	@:allow(vyn.Vyn)
	function __addChild(child:VynClass):Void {
		__children.set(child.__name, child);
	}

	@:allow(vyn.Vyn)
	function __addProperty(property:Property):Void {
		__properties.set(property.name, property);
		if (__instanceClass && (property.access == "@set" || property.access == "@getset"))
			__constructorParameters.push(property.name);
	}

	@:allow(vyn.VynInstance)
	function __property(name:String):Property {
		return __properties.get(name);
	}

	@:allow(vyn.Vyn)
	function __setMember(name:String, value:Dynamic):Void {
		__members.set(name, value);
	}

	/**
		The child of that name, made as a class object of its own when there is none: what every
		unknown name reads as when no runtime answered, so that `Vyn.vyn.Extensions.Zip.pack()`
		does nothing rather than throw.
	**/
	@:allow(vyn.Vyn)
	function __quiet(name:String):VynClass {
		var child = __children.get(name);
		if (child == null) {
			child = new VynClass(name, this, false);
			__addChild(child);
		}
		return child;
	}

	public function __instance(id:String):VynInstance {
		return __instances.get(id);
	}

	/**
		A new object of an instance class: the runtime makes the one behind it on "create" with
		"-1" and the values of the constructor parameters, and answers its id. A form exists
		already; its id is its name.
	**/
	public function __create(args:Array<Dynamic>):VynInstance {
		var values = new Table<Dynamic>();
		for (i in 0...__constructorParameters.length)
			values.set(__constructorParameters[i], args[i]);
		var id:String;
		if (__path == "Forms") {
			id = Wire.text(args[0]);
		} else {
			var createArguments:Array<Dynamic> = ["-1"];
			for (i in 0...__constructorParameters.length)
				createArguments.push(args[i]);
			var number:Float = Dyn.parseInt(Wire.text(Vyn.command(__command("create"), createArguments)));
			id = Math.isNaN(number) ? "-1" : Wire.text(number);
			values.set("id", Dyn.parseInt(id));
		}
		var instance = new VynInstance(this, id, values);
		if (instance.__loaded)
			__instances.set(id, instance);
		return instance;
	}

	// --- the proxy ---------------------------------------------------------------------------

	static function nameOf(name:Dynamic):String {
		if (untyped __is__(name, flash.utils.QName))
			return (name : flash.utils.QName).localName;
		return Wire.text(name);
	}

	function read(property:Property):Dynamic {
		if (property.access == "ppsv")
			return property.value;
		if (property.reads())
			return Vyn.command(__command("get" + property.name), []);
		return __values.get(property.name);
	}

	@:ns("http://www.adobe.com/2006/actionscript/flash/proxy")
	override function getProperty(name:Dynamic):Dynamic {
		var n = nameOf(name);
		var child = __children.get(n);
		if (child != null)
			return child;
		if (__members.exists(n))
			return __members.get(n);
		var property = __instanceClass ? null : __properties.get(n);
		if (property != null)
			return read(property);
		if (Vyn.absent && n.substr(0, 2) != "__")
			return __quiet(n);
		if (__path == "Forms" && n.substr(0, 2) != "__") {
			// A form created since the list was read.
			Vyn.loadForms();
			if (__members.exists(n))
				return __members.get(n);
		}
		var self = this;
		return Dyn.varArgs(function(args:Array<Dynamic>) return Vyn.command(self.__command(n), args));
	}

	@:ns("http://www.adobe.com/2006/actionscript/flash/proxy")
	override function setProperty(name:Dynamic, value:Dynamic):Void {
		var n = nameOf(name);
		var property = __instanceClass ? null : __properties.get(n);
		if (property != null && property.access != "ppsv") {
			if (property.writes())
				__values.set(n, Vyn.command(__command("set" + n), [value]));
			return;
		}
		__members.set(n, value);
	}

	@:ns("http://www.adobe.com/2006/actionscript/flash/proxy")
	override function hasProperty(name:Dynamic):Bool {
		var n = nameOf(name);
		return __children.exists(n) || __members.exists(n) || (!__instanceClass && __properties.exists(n));
	}

	@:ns("http://www.adobe.com/2006/actionscript/flash/proxy")
	override function deleteProperty(name:Dynamic):Bool {
		return __members.remove(nameOf(name));
	}

	@:ns("http://www.adobe.com/2006/actionscript/flash/proxy")
	override function callProperty(name:Dynamic, rest:haxe.extern.Rest<Dynamic>):Dynamic {
		var n = nameOf(name);
		var args:Array<Dynamic> = rest.toArray();
		var member = __members.get(n);
		if (Dyn.isFunction(member))
			return Dyn.call(this, member, args);
		if (__instanceClass && n == "create")
			return __create(args);
		return Vyn.command(__command(n), args);
	}
}
