// Reads the reply of a module command: a JSON-like value in which a double quote inside a
// text arrives as "@q@", backslashes are doubled by the runtime, and two more kinds exist:
// dates as milliseconds between "#" and XML values. A reply that cannot be read throws an
// Error whose message is one of "Bad string", "Bad array", "Bad object", "Bad number",
// "Syntax error" and "Unterminated comment"; its name is "ReplyError", and `at` and `text`
// tell where.

vyn.__Reader = function(text) {
    this.text = text;
    this.at = 0;
    this.ch = " ";
};

vyn.__Reader.prototype.fail = function(message) {
    var error = new Error(message);
    error.name = "ReplyError";
    error.at = this.at - 1;
    error.text = this.text;
    throw error;
};

vyn.__Reader.prototype.next = function() {
    this.ch = this.text.charAt(this.at);
    this.at++;
    return this.ch;
};

// White space and comments, as a JSON reader of this family allows them.
vyn.__Reader.prototype.white = function() {
    var ch = this.ch;
    while (ch != "") {
        if (ch <= " ") {
            ch = this.next();
        } else if (ch == "/") {
            ch = this.next();
            if (ch == "/") {
                do {
                    ch = this.next();
                } while (ch != "" && ch != "\n" && ch != "\r");
            } else if (ch == "*") {
                ch = this.next();
                while (true) {
                    if (ch == "") {
                        this.fail("Unterminated comment");
                    }
                    if (ch == "*") {
                        ch = this.next();
                        if (ch == "/") {
                            ch = this.next();
                            break;
                        }
                    } else {
                        ch = this.next();
                    }
                }
            } else {
                this.fail("Syntax error");
            }
        } else {
            break;
        }
    }
};

vyn.__Reader.prototype.string = function() {
    var out = "";
    var ch = this.ch;
    var text = this.text;
    var code;
    var i;
    var digit;
    if (ch == "\"") {
        ch = this.next();
        while (ch != "") {
            if (ch == "\"") {
                this.next();
                return out;
            }
            if (ch == "@" && text.substr(this.at - 1, 3) == "@q@") {
                out += "\"";
                this.at += 2;
            } else if (ch == "\\") {
                ch = this.next();
                if (ch == "") {
                    break;
                } else if (ch == "n") {
                    out += "\n";
                } else if (ch == "r") {
                    out += "\r";
                } else if (ch == "t") {
                    out += "\t";
                } else if (ch == "b") {
                    out += "\b";
                } else if (ch == "f") {
                    out += "\f";
                } else if (ch == "u") {
                    code = 0;
                    for (i = 0; i < 4; i++) {
                        digit = parseInt(this.next(), 16);
                        if (isNaN(digit)) {
                            this.fail("Bad string");
                        }
                        code = code * 16 + digit;
                    }
                    out += String.fromCharCode(code);
                } else {
                    out += ch;
                }
            } else {
                out += ch;
            }
            ch = this.next();
        }
    }
    this.fail("Bad string");
};

vyn.__Reader.prototype.number = function() {
    var digits = "";
    var ch = this.ch;
    var value;
    if (ch == "-") {
        digits = "-";
        ch = this.next();
    }
    while (ch >= "0" && ch <= "9") {
        digits += ch;
        ch = this.next();
    }
    if (ch == ".") {
        digits += ".";
        ch = this.next();
        while (ch >= "0" && ch <= "9") {
            digits += ch;
            ch = this.next();
        }
    }
    if (ch == "e" || ch == "E") {
        digits += ch;
        ch = this.next();
        if (ch == "-" || ch == "+") {
            digits += ch;
            ch = this.next();
        }
        while (ch >= "0" && ch <= "9") {
            digits += ch;
            ch = this.next();
        }
    }
    // parseFloat reads decimal whatever the leading zeros; a lone sign or a dangling
    // exponent is not a number.
    value = parseFloat(digits);
    if (!isFinite(value) || !vyn.__isNumberText(digits)) {
        this.fail("Bad number");
    }
    return value;
};

vyn.__isNumberText = function(digits) {
    var last = digits.charAt(digits.length - 1);
    return last >= "0" && last <= "9" || last == ".";
};

vyn.__Reader.prototype.array = function() {
    var list = [];
    if (this.ch == "[") {
        this.next();
        this.white();
        if (this.ch == "]") {
            this.next();
            return list;
        }
        while (this.ch != "") {
            list.push(this.value());
            this.white();
            if (this.ch == "]") {
                this.next();
                return list;
            }
            if (this.ch != ",") {
                break;
            }
            this.next();
            this.white();
        }
    }
    this.fail("Bad array");
};

vyn.__Reader.prototype.object = function() {
    var object = {};
    var key;
    if (this.ch == "{") {
        this.next();
        this.white();
        if (this.ch == "}") {
            this.next();
            return object;
        }
        while (this.ch != "") {
            key = this.string();
            this.white();
            if (this.ch != ":") {
                break;
            }
            this.next();
            object[key] = this.value();
            this.white();
            if (this.ch == "}") {
                this.next();
                return object;
            }
            if (this.ch != ",") {
                break;
            }
            this.next();
            this.white();
        }
    }
    this.fail("Bad object");
};

// "#" milliseconds "#": a date.
vyn.__Reader.prototype.date = function() {
    var end = this.text.indexOf("#", this.at);
    var digits;
    var ms;
    if (end < 0) {
        this.fail("Syntax error");
    }
    digits = this.text.substring(this.at, end);
    ms = parseFloat(digits);
    if (digits == "" || !isFinite(ms)) {
        this.fail("Bad number");
    }
    this.at = end + 1;
    this.next();
    return new Date(ms);
};

// An XML value runs from "<" to the end of its first element, nested elements included;
// a declaration, comments and CDATA sections do not count as elements.
vyn.__Reader.prototype.xml = function() {
    var text = this.text;
    var start = this.at - 1;
    var at = start;
    var depth = 0;
    var close;
    var second;
    var xml;
    while (true) {
        if (text.charAt(at) != "<") {
            at = text.indexOf("<", at);
            if (at < 0) {
                this.fail("Syntax error");
            }
        }
        if (text.substr(at, 4) == "<!--") {
            close = text.indexOf("-->", at);
            close = close < 0 ? -1 : close + 2;
        } else if (text.substr(at, 9) == "<![CDATA[") {
            close = text.indexOf("]]>", at);
            close = close < 0 ? -1 : close + 2;
        } else {
            close = text.indexOf(">", at);
        }
        if (close < 0) {
            this.fail("Syntax error");
        }
        second = text.charAt(at + 1);
        at = close + 1;
        if (second == "?" || second == "!") {
            continue;
        }
        if (second == "/") {
            depth--;
        } else if (text.charAt(close - 1) != "/") {
            depth++;
        }
        if (depth <= 0) {
            break;
        }
    }
    this.at = at;
    this.next();
    xml = new XML();
    xml.ignoreWhite = true;
    xml.parseXML(text.substring(start, at));
    return xml;
};

vyn.__Reader.prototype.word = function() {
    var ch = this.ch;
    if (ch == "t") {
        if (this.next() == "r" && this.next() == "u" && this.next() == "e") {
            this.next();
            return true;
        }
    } else if (ch == "f") {
        if (this.next() == "a" && this.next() == "l" && this.next() == "s" && this.next() == "e") {
            this.next();
            return false;
        }
    } else if (ch == "n") {
        if (this.next() == "u" && this.next() == "l" && this.next() == "l") {
            this.next();
            return null;
        }
    }
    this.fail("Syntax error");
};

vyn.__Reader.prototype.value = function() {
    var ch;
    this.white();
    ch = this.ch;
    if (ch == "{") {
        return this.object();
    }
    if (ch == "[") {
        return this.array();
    }
    if (ch == "\"") {
        return this.string();
    }
    if (ch == "-" || ch >= "0" && ch <= "9") {
        return this.number();
    }
    if (ch == "#") {
        return this.date();
    }
    if (ch == "<") {
        return this.xml();
    }
    return this.word();
};

// The whole text must be one value; anything after it but white space is an error.
vyn.__read = function(text) {
    var reader = new vyn.__Reader(String(text));
    var value;
    reader.next();
    value = reader.value();
    reader.white();
    if (reader.ch != "") {
        reader.fail("Syntax error");
    }
    return value;
};
