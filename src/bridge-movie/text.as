// Text helpers shared by the bridge, following the protocol's rules: splitting keeps empty
// pieces (n separators give n + 1 pieces) and replacing continues after each inserted text.

vyn.__split = function(text, separator) {
    // The player's own split keeps empty pieces, as the protocol does (separators here are
    // never empty), and is much faster than a loop of indexOf in script.
    return text.split(separator);
};

vyn.__replace = function(text, search, replacement) {
    return vyn.__split(text, search).join(replacement);
};

// Everything before the first separator, and everything after it (undefined without one).
vyn.__splitOnce = function(text, separator) {
    var at = text.indexOf(separator, 0);
    if (at < 0) {
        return [text, undefined];
    }
    return [text.substring(0, at), text.substring(at + separator.length)];
};

// The leading decimal digits of a text as a number; no digits read as 0. Number() and
// parseInt() are no use here: the player reads a leading zero as octal ("000010" is 8).
vyn.__decimal = function(text) {
    var value = 0;
    var i = 0;
    var digit;
    text = String(text);
    while (i < text.length) {
        digit = text.charCodeAt(i) - 48;
        if (digit < 0 || digit > 9) {
            break;
        }
        value = value * 10 + digit;
        i++;
    }
    return value;
};

// Arguments travel between double quotes and joined by commas, so commas, quotes and
// ampersands inside them are written as the runtime's escape sequences.
vyn.__escape = function(text) {
    text = vyn.__replace(text, ",", "@co@");
    text = vyn.__replace(text, "\"", "@dq@");
    return vyn.__replace(text, "&", "@amp@");
};
