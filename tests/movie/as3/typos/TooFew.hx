// Must not compile: the timer's interval and repeat flag left out.
class TooFew {
	static function main() {
		vyn.Application.Timer.start(1);
	}
}
