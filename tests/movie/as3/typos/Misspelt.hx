// Must not compile: a method of a built-in module spelt wrong.
class Misspelt {
	static function main() {
		vyn.Application.settitel("x");
	}
}
