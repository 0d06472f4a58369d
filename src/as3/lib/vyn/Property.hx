package vyn;

/** One property of a class from the descriptor: its type, its access and its constant value. **/
class Property {
	public var name(default, null):String;
	public var type(default, null):String;
	public var access(default, null):String;
	public var value(default, null):Dynamic;

	public function new(name:String, type:String, access:String, value:String) {
		this.name = name;
		this.type = type;
		this.access = access;
		this.value = access == "ppsv" ? constant(type, value) : value;
	}

	public function reads():Bool {
		return access == "get" || access == "getset" || access == "@getset";
	}

	public function writes():Bool {
		return access == "set" || access == "getset" || access == "@set" || access == "@getset";
	}

	/**
		The value of a constant as its type says: integers and numbers as numbers (decimal,
		whatever the leading zeros), booleans as booleans, texts with the doubled backslashes of
		the handshake made single.
	**/
	static function constant(type:String, value:String):Dynamic {
		if (value == null)
			return null;
		switch (type) {
			case "integer":
				var number:Float = Dyn.parseInt(value);
				return Math.isNaN(number) ? cast value : number;
			case "number":
				var number = Dyn.parseFloat(value);
				return Math.isNaN(number) ? cast value : number;
			case "boolean":
				return value == "true";
			case "string":
				return Wire.replace(value, "\\\\", "\\");
			case _:
				return value;
		}
	}
}
