// Must not compile: a text where the timer wants its number.
class WrongArgument {
	static function main() {
		vyn.Application.Timer.start("1", 1000, true);
	}
}
