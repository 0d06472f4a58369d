package vyn;

/**
	Reads the reply of a module command: a JSON-like value in which a double quote inside a text
	arrives as "@q@", and two more kinds exist: dates as milliseconds between "#" and XML values.

	Backslashes inside texts are plain characters: the runtime doubles them only for movies that
	have not declared themselves ActionScript 3 movies (the bridge reads them as escapes), and
	sends them single to this library, so a path such as "C:\Apps\" arrives as it is.

	A reply that cannot be read gives `error` (one of "Bad string", "Bad array", "Bad object",
	"Bad number", "Syntax error", "Unterminated comment") and `at`; nothing here throws, because an
	exception caught inside Haxe code stops the movie in some players.
**/
class Reply {
	public var error(default, null):String = null;
	public var at(default, null):Int = 0;

	var text:String;
	var ch:String = " ";
	var escapes:Bool;

	function new(text:String, escapes:Bool) {
		this.text = text;
		this.escapes = escapes;
	}

	/**
		The whole text read as one value; `done`, when given, receives the reader, whose `error`
		tells whether it could. With `escapes`, backslashes in texts start the usual escapes
		(\n, \t, \u0041, \\), as in the list values of event records, which the runtime writes
		with backslashes doubled for every movie.
	**/
	public static function read(text:String, ?done:Reply->Void, escapes:Bool = false):Dynamic {
		var reader = new Reply(text, escapes);
		reader.next();
		var value = reader.value();
		if (reader.error == null) {
			reader.white();
			if (reader.error == null && reader.ch != "")
				reader.fail("Syntax error");
		}
		if (done != null)
			done(reader);
		return reader.error == null ? value : null;
	}

	function fail(message:String):Dynamic {
		if (error == null) {
			error = message;
			at = at - 1;
		}
		ch = "";
		return null;
	}

	inline function failed():Bool {
		return error != null;
	}

	function next():String {
		if (error != null)
			return ch = "";
		ch = text.charAt(at);
		at++;
		return ch;
	}

	static inline function isDigit(c:String):Bool {
		return c != "" && c >= "0" && c <= "9";
	}

	function white():Void {
		while (ch != "" && !failed()) {
			if (ch <= " ") {
				next();
			} else if (ch == "/") {
				next();
				if (ch == "/") {
					do
						next()
					while (ch != "" && ch != "\n" && ch != "\r");
				} else if (ch == "*") {
					next();
					while (true) {
						if (ch == "") {
							fail("Unterminated comment");
							return;
						}
						if (ch == "*") {
							next();
							if (ch == "/") {
								next();
								break;
							}
						} else {
							next();
						}
					}
				} else {
					fail("Syntax error");
				}
			} else {
				break;
			}
		}
	}

	function string():Dynamic {
		var out = "";
		if (ch == "\"") {
			next();
			while (ch != "") {
				if (ch == "\"") {
					next();
					return out;
				}
				if (ch == "@" && text.substr(at - 1, 3) == "@q@") {
					out += ("\"");
					at += 2;
				} else if (ch == "\\" && escapes) {
					next();
					switch (ch) {
						case "": return fail("Bad string");
						case "n": out += ("\n");
						case "r": out += ("\r");
						case "t": out += ("\t");
						case "b": out += ("\x08");
						case "f": out += ("\x0C");
						case "u":
							var code = 0;
							for (i in 0...4) {
								var digit = "0123456789abcdef".indexOf(next().toLowerCase());
								if (digit < 0 || ch == "")
									return fail("Bad string");
								code = code * 16 + digit;
							}
							out += String.fromCharCode(code);
						case c: out += (c);
					}
				} else {
					out += (ch);
				}
				next();
			}
		}
		return fail("Bad string");
	}

	function number():Dynamic {
		var digits = "";
		if (ch == "-") {
			digits = "-";
			next();
		}
		while (isDigit(ch)) {
			digits += ch;
			next();
		}
		if (ch == ".") {
			digits += ".";
			next();
			while (isDigit(ch)) {
				digits += ch;
				next();
			}
		}
		if (ch == "e" || ch == "E") {
			digits += ch;
			next();
			if (ch == "-" || ch == "+") {
				digits += ch;
				next();
			}
			while (isDigit(ch)) {
				digits += ch;
				next();
			}
		}
		// parseFloat reads decimal whatever the leading zeros; a lone sign or a dangling
		// exponent is not a number.
		var last = digits.charAt(digits.length - 1);
		var value = Dyn.parseFloat(digits);
		if (!Math.isFinite(value) || !(isDigit(last) || last == "."))
			return fail("Bad number");
		return value;
	}

	function array():Dynamic {
		var list = new Array<Dynamic>();
		if (ch == "[") {
			next();
			white();
			if (ch == "]") {
				next();
				return list;
			}
			while (ch != "" && !failed()) {
				list.push(value());
				white();
				if (failed())
					return null;
				if (ch == "]") {
					next();
					return list;
				}
				if (ch != ",")
					break;
				next();
				white();
			}
		}
		return fail("Bad array");
	}

	function object():Dynamic {
		var object:Dynamic = {};
		if (ch == "{") {
			next();
			white();
			if (ch == "}") {
				next();
				return object;
			}
			while (ch != "" && !failed()) {
				var key:String = string();
				white();
				if (failed() || ch != ":")
					break;
				next();
				Dyn.setField(object, key, value());
				white();
				if (failed())
					return null;
				if (ch == "}") {
					next();
					return object;
				}
				if (ch != ",")
					break;
				next();
				white();
			}
		}
		return fail("Bad object");
	}

	/** "#" milliseconds "#": a date. **/
	function date():Dynamic {
		var end = text.indexOf("#", at);
		if (end < 0)
			return fail("Syntax error");
		var digits = text.substring(at, end);
		var ms = Dyn.parseFloat(digits);
		if (digits == "" || !Math.isFinite(ms))
			return fail("Bad number");
		at = end + 1;
		next();
		return untyped __new__(Date, ms);
	}

	/**
		An XML value runs from "<" to the end of its first element, nested elements included; a
		declaration, comments and CDATA sections do not count as elements.
	**/
	function xml():Dynamic {
		var start = at - 1;
		var pos = start;
		var depth = 0;
		while (true) {
			if (text.charAt(pos) != "<") {
				pos = text.indexOf("<", pos);
				if (pos < 0)
					return fail("Syntax error");
			}
			var close;
			if (text.substr(pos, 4) == "<!--") {
				close = text.indexOf("-->", pos);
				close = close < 0 ? -1 : close + 2;
			} else if (text.substr(pos, 9) == "<![CDATA[") {
				close = text.indexOf("]]>", pos);
				close = close < 0 ? -1 : close + 2;
			} else {
				close = text.indexOf(">", pos);
			}
			if (close < 0)
				return fail("Syntax error");
			var second = text.charAt(pos + 1);
			pos = close + 1;
			if (second == "?" || second == "!")
				continue;
			if (second == "/")
				depth--;
			else if (text.charAt(close - 1) != "/")
				depth++;
			if (depth <= 0)
				break;
		}
		at = pos;
		next();
		var source = text.substring(start, pos);
		var xml:Dynamic = untyped __global__["XML"];
		xml.ignoreWhitespace = true;
		return untyped __new__(xml, source);
	}

	function word():Dynamic {
		if (ch == "t") {
			if (next() == "r" && next() == "u" && next() == "e") {
				next();
				return true;
			}
		} else if (ch == "f") {
			if (next() == "a" && next() == "l" && next() == "s" && next() == "e") {
				next();
				return false;
			}
		} else if (ch == "n") {
			if (next() == "u" && next() == "l" && next() == "l") {
				next();
				return null;
			}
		}
		return fail("Syntax error");
	}

	function value():Dynamic {
		white();
		if (failed())
			return null;
		return switch (ch) {
			case "{": object();
			case "[": array();
			case "\"": string();
			case "#": date();
			case "<": xml();
			case "-": number();
			case c if (isDigit(c)): number();
			case _: word();
		}
	}
}
