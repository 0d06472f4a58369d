package vyn;

/**
	The event side of a class object or an instance: listeners by event type, and the order in
	which an event object reaches its target.
**/
class Listeners {
	var byType:Table<Array<Dynamic>> = new Table();

	public function new() {}

	/** A function, or an object whose method named like the type is called; added once. **/
	public function add(type:String, listener:Dynamic):Void {
		if (listener == null)
			return;
		var list = byType.get(type);
		if (list == null) {
			list = [];
			byType.set(type, list);
		}
		for (l in list)
			if (l == listener)
				return;
		list.push(listener);
	}

	public function remove(type:String, listener:Dynamic):Void {
		var list = byType.get(type);
		if (list == null)
			return;
		var i = list.length - 1;
		while (i >= 0) {
			if (list[i] == listener)
				list.splice(i, 1);
			i--;
		}
	}

	/**
		Runs, in this order: the target's member named type + "Handler", its member "on" + Type,
		and every listener of the type. `member` finds a target's own member without asking the
		runtime.
	**/
	public function dispatch(target:Dynamic, member:String->Dynamic, event:Dynamic):Void {
		var type = Wire.text(event.type);
		var handler = member(type + "Handler");
		var onHandler = member("on" + type.charAt(0).toUpperCase() + type.substr(1));
		if (Dyn.isFunction(handler))
			Dyn.call(target, handler, [event]);
		if (Dyn.isFunction(onHandler))
			Dyn.call(target, onHandler, [event]);
		var list = byType.get(type);
		if (list == null)
			return;
		// A listener may add or remove listeners: run the ones registered when it started.
		for (listener in list.copy()) {
			if (Dyn.isFunction(listener)) {
				Dyn.call(target, listener, [event]);
			} else {
				var method = Dyn.field(listener, type);
				if (Dyn.isFunction(method))
					Dyn.call(listener, method, [event]);
			}
		}
	}
}
