package vyn;

/**
	The few dynamic operations the library needs, written with the player's own operators for the
	reason given in Table: no class of the Haxe standard library goes into vyn.swc.
**/
class Dyn {
	public static inline function isFunction(value:Dynamic):Bool {
		return untyped __typeof__(value) == "function";
	}

	/** A member of any object, or null; a proxy is asked whether it has it first. **/
	public static function field(object:Dynamic, name:String):Dynamic {
		return object != null && untyped __in__(name, object) ? untyped object[name] : null;
	}

	public static inline function setField(object:Dynamic, name:String, value:Dynamic):Void {
		untyped object[name] = value;
	}

	public static inline function call(owner:Dynamic, fn:Dynamic, args:Array<Dynamic>):Dynamic {
		return untyped fn.apply(owner, args);
	}

	/** A function of any number of arguments that hands them to `f` as one list. **/
	public static function varArgs(f:Array<Dynamic>->Dynamic):Dynamic {
		return function(__arguments__) {
			return f(__arguments__);
		};
	}

	public static inline function isString(value:Dynamic):Bool {
		return untyped __typeof__(value) == "string";
	}

	/** The leading decimal integer of the text (leading zeros are not octal), or NaN. **/
	public static inline function parseInt(text:String):Float {
		return untyped __global__["parseInt"](text, 10);
	}

	public static inline function parseFloat(text:String):Float {
		return untyped __global__["parseFloat"](text);
	}

	/** Runs `f` once the current script has returned. **/
	public static function later(f:Void->Void):Void {
		untyped __global__["flash.utils.setTimeout"](f, 0);
	}
}
