import flash.external.ExternalInterface;
import vyn.Vyn;

/** The ActionScript 3 library's side of the benchmark: the handshake, then 1,000 calls. **/
class As3Loop {
	static function main() {
		ExternalInterface.call("vynTest.mark", "start");
		Vyn.start();
		ExternalInterface.call("vynTest.mark", "ready");
		var application:Dynamic = Vyn.vyn.Application;
		ExternalInterface.call("vynTest.mark", "loopStart");
		for (i in 0...1000)
			application.echo("1");
		ExternalInterface.call("vynTest.mark", "loopDone");
	}
}
