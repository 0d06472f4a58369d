package vyn;

import flash.utils.Dictionary;

/**
	Values by text key. The library keeps its tables in the player's own dictionary rather than
	Haxe's maps, so that vyn.swc carries no class of the Haxe standard library that a Haxe
	program linking it also compiles itself.
**/
class Table<T> {
	var d:Dictionary = new Dictionary();

	public function new() {}

	public inline function get(key:String):Null<T> {
		return untyped d[key];
	}

	public inline function set(key:String, value:T):Void {
		untyped d[key] = value;
	}

	public inline function exists(key:String):Bool {
		return untyped __in__(key, d);
	}

	public function remove(key:String):Bool {
		if (!exists(key))
			return false;
		untyped __delete__(d, key);
		return true;
	}
}
