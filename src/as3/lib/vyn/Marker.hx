package vyn;

/**
	`Vyn.SYNC` and `Vyn.ASYNC`: given as the last argument of a call, they choose how it runs. A
	module command runs at once unless it ends with `ASYNC`; a command of the handshake only when
	it ends with `SYNC`.
**/
class Marker {
	var label:String;

	@:allow(vyn.Vyn)
	function new(label:String) {
		this.label = label;
	}

	public function toString():String {
		return label;
	}
}
