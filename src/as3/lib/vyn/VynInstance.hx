package vyn;

import flash.utils.Proxy;

/**
	An object of an instance class (a form under `vyn.Forms`, a Browser made with `create`). Its
	commands and properties are those of its class, with its instance id (for a form, its name)
	as first argument.
**/
class VynInstance extends Proxy {
	public var __class(default, null):VynClass;
	public var __id(default, null):String;

	/** Whether the runtime made the object: an id above -1 (a form always is). **/
	public var __loaded(default, null):Bool;

	var __values:Table<Dynamic>;
	var __members:Table<Dynamic> = new Table();
	var __listeners:Listeners = new Listeners();

	@:allow(vyn.VynClass)
	function new(cls:VynClass, id:String, values:Table<Dynamic>) {
		super();
		__class = cls;
		__id = id;
		__values = values;
		__loaded = cls.__path == "Forms" || Dyn.parseInt(id) > -1;
	}

	public function __member(name:String):Dynamic {
		return __members.get(name);
	}

	public function addEventListener(type:String, listener:Dynamic):Void {
		__listeners.add(type, listener);
	}

	public function removeEventListener(type:String, listener:Dynamic):Void {
		__listeners.remove(type, listener);
	}

	public function dispatchEvent(event:Dynamic):Void {
		__listeners.dispatch(this, __member, event);
	}

	function run(method:String, args:Array<Dynamic>):Dynamic {
		return Vyn.command(__class.__command(method), args, __id);
	}

	static function nameOf(name:Dynamic):String {
		if (untyped __is__(name, flash.utils.QName))
			return (name : flash.utils.QName).localName;
		return Wire.text(name);
	}

	@:ns("http://www.adobe.com/2006/actionscript/flash/proxy")
	override function getProperty(name:Dynamic):Dynamic {
		var n = nameOf(name);
		if (__members.exists(n))
			return __members.get(n);
		var property = __class.__property(n);
		if (property != null) {
			if (property.access == "ppsv")
				return property.value;
			if (property.reads())
				return run("get" + n, []);
			return __values.get(n);
		}
		var self = this;
		return Dyn.varArgs(function(args:Array<Dynamic>) return self.run(n, args));
	}

	@:ns("http://www.adobe.com/2006/actionscript/flash/proxy")
	override function setProperty(name:Dynamic, value:Dynamic):Void {
		var n = nameOf(name);
		var property = __class.__property(n);
		if (property != null && property.access != "ppsv") {
			if (property.writes())
				__values.set(n, run("set" + n, [value]));
			return;
		}
		__members.set(n, value);
	}

	@:ns("http://www.adobe.com/2006/actionscript/flash/proxy")
	override function hasProperty(name:Dynamic):Bool {
		var n = nameOf(name);
		return __members.exists(n) || __class.__property(n) != null;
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
		return run(n, args);
	}
}
