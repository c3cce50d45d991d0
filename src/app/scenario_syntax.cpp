/*
 * Turns scenario text into commands ready to run, or into one error with file and line.
 * parseScenario takes a line at a time: tokenize cuts it up, then a Parser made for that line
 * finds the command in the command table and tries its forms in order. matchForm walks a form's
 * elements and matchOne checks one token against one element; an element that takes an expression
 * goes through parseExpression, which calls matchForm again with forms from the expression table.
 * Errors travel up as text beside a false return. Both tables must be filled before parsing, as
 * unknown names are refused.
 */
#include "app/scenario_syntax.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "app/scenario_table.h"
#include "platform/core/number_text.h"

namespace stopline {

// The reverse of opFromText. The "?" after the switch covers a value that is none of the
// enumerators.
const char* compareOpText(CompareOp op) {
    switch (op) {
        case CompareOp::Eq: return "==";
        case CompareOp::Ne: return "!=";
        case CompareOp::Lt: return "<";
        case CompareOp::Le: return "<=";
        case CompareOp::Gt: return ">";
        case CompareOp::Ge: return ">=";
    }
    return "?";
}

namespace {

// The outermost list has depth 0 and depth 8 still passes, so nine brackets may nest and a tenth
// is refused. This bounds the recursion of readList and of operandFromToken, which follows the
// same nesting.
constexpr int kMaxListDepth = 8;
// Largest number readIndex accepts. It fits an int, and ten times it plus a digit is far from the
// int64_t limit.
constexpr int64_t kMaxIndex = 100000000;

// A carriage return counts as space, so lines ending in CR LF read like lines ending in LF. The
// newline itself is not needed, because parseScenario has already split on it.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// One piece of a line; a list holds its items as tokens of their own, to any accepted depth. The
// token that matchOption builds for an option's value has no columns and leaves begin and end at
// 0.
struct Token {
    enum class Kind { Word, Text, List, Op };
    Kind kind = Kind::Word;
    std::string text;  // Word: as written; Text: the text itself; Op: the operator
    std::vector<Token> items;
    CompareOp op = CompareOp::Eq;
    // end is one past the last character, so end - begin is the length of source.
    size_t begin = 0, end = 0;  // columns in the line
    std::string source;         // as written
};

// Reads a quoted text starting at s[i] == '"'; leaves i after the closing quote.
bool readQuoted(std::string_view s, size_t& i, std::string& out, std::string& error) {
    // Steps over the opening quote, which the caller has already seen. Escapes are decoded on the
    // way, so "a\tb" with its quotes is six characters in the line and three in out.
    ++i;
    out.clear();
    while (i < s.size()) {
        char c = s[i++];
        if (c == '"') return true;
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash at the very end has nothing to escape; leaving the loop reports the text as
        // not closed.
        if (i >= s.size()) break;
        char e = s[i++];
        switch (e) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            default:
                // Only printable ASCII is echoed into the message; other bytes show as a question
                // mark.
                error = std::string("unknown escape \\") + (e >= 0x20 && e < 0x7f ? std::string(1, e) : "?") +
                        " in a text";
                return false;
        }
    }
    error = "a text is not closed (missing \")";
    return false;
}

// Compares the whole of s, so neither = nor a==b is an operator. op keeps its old value when the
// result is false.
bool opFromText(std::string_view s, CompareOp& op) {
    if (s == "==") op = CompareOp::Eq;
    else if (s == "!=") op = CompareOp::Ne;
    else if (s == "<") op = CompareOp::Lt;
    else if (s == "<=") op = CompareOp::Le;
    else if (s == ">") op = CompareOp::Gt;
    else if (s == ">=") op = CompareOp::Ge;
    else return false;
    return true;
}

// Reads from the '[' at i to just after the matching ']', calling itself for an inner list. []
// gives no items, and a comma before the closing bracket is accepted, so [1, 2, ] has two items.
bool readList(std::string_view line, size_t& i, Token& out, int depth, std::string& error) {
    if (depth > kMaxListDepth) {
        error = "lists nest too deeply";
        return false;
    }
    out.kind = Token::Kind::List;
    out.begin = i;
    ++i;  // '['
    // Turns true after an item with no comma behind it, when only a closing bracket may follow. In
    // [1 2] the 1 sets it and the 2 is then refused.
    bool needItem = false;
    for (;;) {
        while (i < line.size() && isSpace(line[i])) ++i;
        if (i >= line.size()) {
            error = "a list is not closed (missing ])";
            return false;
        }
        // Tested before needItem, so a list can close after an item as well as after a comma.
        if (line[i] == ']') {
            ++i;
            break;
        }
        if (needItem) {
            error = "expected , or ] in a list";
            return false;
        }
        Token item;
        item.begin = i;
        if (line[i] == '[') {
            if (!readList(line, i, item, depth + 1, error)) return false;
        } else if (line[i] == '"') {
            item.kind = Token::Kind::Text;
            if (!readQuoted(line, i, item.text, error)) return false;
        } else if (line[i] == ',') {
            error = "an empty item in a list";
            return false;
        } else {
            // A bare item ends at a space, comma, bracket or quote. Operators are not recognised
            // inside a list, so == stays a Word here.
            item.kind = Token::Kind::Word;
            while (i < line.size() && !isSpace(line[i]) && line[i] != ',' && line[i] != ']' && line[i] != '[' &&
                   line[i] != '"')
                ++i;
            item.text = std::string(line.substr(item.begin, i - item.begin));
        }
        item.end = i;
        item.source = std::string(line.substr(item.begin, item.end - item.begin));
        out.items.push_back(std::move(item));
        while (i < line.size() && isSpace(line[i])) ++i;
        if (i < line.size() && line[i] == ',') {
            ++i;
            needItem = false;
        } else {
            needItem = true;
        }
    }
    out.end = i;
    out.source = std::string(line.substr(out.begin, out.end - out.begin));
    return true;
}

// Splits a line into words, quoted texts, lists and operators. `#` at the start of a word begins a
// comment; `#` inside a word (SceneProbe#1.count) does not.
bool tokenize(std::string_view line, std::vector<Token>& out, size_t& contentEnd, std::string& error) {
    size_t i = 0;
    contentEnd = 0;
    while (i < line.size()) {
        while (i < line.size() && isSpace(line[i])) ++i;
        if (i >= line.size() || line[i] == '#') break;
        Token t;
        t.begin = i;
        if (line[i] == '[') {
            if (!readList(line, i, t, 0, error)) return false;
            // A list has to end its token: [1]x is refused instead of being split into two tokens.
            if (i < line.size() && !isSpace(line[i])) {
                error = "unexpected text right after a list";
                return false;
            }
        } else {
            // A quoted part may stand inside a word and keeps its spaces, so /Canvas/"My Panel" is
            // one token. quotedEnd is where the first quoted part ended; 0 can mean "none yet"
            // because a quoted part takes at least two characters.
            bool onlyQuoted = line[i] == '"';
            size_t quotedEnd = 0;
            std::string quoted;
            while (i < line.size() && !isSpace(line[i])) {
                if (line[i] == '"') {
                    std::string piece;
                    if (!readQuoted(line, i, piece, error)) return false;
                    if (quotedEnd == 0) {
                        quoted = piece;
                        quotedEnd = i;
                    }
                } else {
                    ++i;
                }
            }
            t.source = std::string(line.substr(t.begin, i - t.begin));
            // Text needs one quoted part that spans the whole token. "a" is Text, while "a"b and
            // "a""b" stay Words with their quotes kept. As this comes before the operator test, a
            // quoted "==" is Text too.
            if (onlyQuoted && quotedEnd == i) {
                t.kind = Token::Kind::Text;
                t.text = quoted;
            } else if (opFromText(t.source, t.op)) {
                t.kind = Token::Kind::Op;
                t.text = t.source;
            } else {
                t.kind = Token::Kind::Word;
                t.text = t.source;
            }
        }
        t.end = i;
        if (t.source.empty()) t.source = std::string(line.substr(t.begin, t.end - t.begin));
        // Stops at the last token, which keeps a trailing comment and the spaces before it out of
        // the command's text.
        contentEnd = i;
        out.push_back(std::move(t));
    }
    return true;
}

// Quotes a token for an error message. A source longer than 60 bytes is cut to 57 and three dots,
// so it still takes 60.
std::string shown(const Token& t) {
    std::string s = t.source.size() > 60 ? t.source.substr(0, 57) + "..." : t.source;
    return "\"" + s + "\"";
}

// Tries a word as a number, then true or false, then none, and takes what is left as an address.
// Quoted texts are settled before that, so "5" and "true" in quotes remain texts.
bool operandFromToken(const Token& t, ScenarioOperand& out, std::string& error) {
    out = ScenarioOperand{};
    out.text = t.source;
    switch (t.kind) {
        case Token::Kind::Text:
            out.literal = Value(t.text);
            return true;
        case Token::Kind::List:
            out.kind = ScenarioOperand::Kind::List;
            // One bad item fails the whole list, and its error is passed up unchanged.
            for (const auto& item : t.items) {
                ScenarioOperand o;
                if (!operandFromToken(item, o, error)) return false;
                out.items.push_back(std::move(o));
            }
            return true;
        case Token::Kind::Op:
            error = "expected a value, found " + shown(t);
            return false;
        case Token::Kind::Word: break;
    }
    double d;
    bool integer;
    if (parseScenarioNumber(t.text, d, integer)) {
        if (integer) {
            // A whole number must fit an int, so 2147483648 is refused. Written as 2147483648.0 it
            // does not count as whole and becomes a float.
            if (d < -2147483648.0 || d > 2147483647.0) {
                error = "the whole number " + t.text + " is out of range";
                return false;
            }
            out.literal = Value(static_cast<int>(d));
        } else {
            out.literal = Value(static_cast<float>(d));
        }
        return true;
    }
    if (t.text == "true" || t.text == "false") {
        out.literal = Value(t.text == "true");
        return true;
    }
    if (t.text == "none") return true;  // the empty value
    out.kind = ScenarioOperand::Kind::Address;
    return parseScenarioAddress(t.text, out.address, error);
}

const char* slotDescription(const ScenarioElement& e) {
    switch (e.slot) {
        case ScenarioSlot::Keyword: return "a keyword";
        case ScenarioSlot::Number: return "a number";
        case ScenarioSlot::Int: return "a whole number";
        case ScenarioSlot::Count: return "a whole number of 0 or more";
        case ScenarioSlot::Seconds: return "a number of seconds (0 or more)";
        case ScenarioSlot::Text: return "a quoted text";
        case ScenarioSlot::Name: return "a name";
        case ScenarioSlot::Object: return "an object";
        case ScenarioSlot::Address: return "an address";
        case ScenarioSlot::Static: return "a static Class.field";
        case ScenarioSlot::Type: return "a component type";
        case ScenarioSlot::Component: return "a component type (TYPE or TYPE#K)";
        case ScenarioSlot::Operation: return "COMPONENT.OPERATION";
        case ScenarioSlot::Value: return "a value";
        case ScenarioSlot::Op: return "a comparison (== != < <= > >=)";
        case ScenarioSlot::Eq: return "== or !=";
        case ScenarioSlot::Expr: return "an expression";
        case ScenarioSlot::Printable: return "an expression or an address";
    }
    return "?";
}

// Gives the words that follow "expected" in a message. A single keyword is shown in quotes,
// several as "one of a, b".
std::string describe(const ScenarioElement& e) {
    if (e.slot != ScenarioSlot::Keyword) return slotDescription(e);
    if (e.choices.size() == 1) return "\"" + e.choices[0] + "\"";
    std::string s = "one of ";
    for (size_t i = 0; i < e.choices.size(); ++i) s += (i ? ", " : "") + e.choices[i];
    return s;
}

// Refuses spaces, NUL and the characters that separate the parts of addresses and options. It is
// stricter than readIdent, which lets '=' through.
bool isIdentifier(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (isSpace(c) || std::strchr(".[]/#\"@=", c) || c == '\0') return false;
    return true;
}

// TYPE or TYPE#K, then `.NAME` when `member` is wanted.
bool splitMember(std::string_view s, bool wantMember, ScenarioArg& arg) {
    // Cuts at the first dot. Foo#2.Run gives text Foo, instance 2 and member Run, while Foo.Run#2
    // fails because a member may not contain #. arg is written only after all checks have passed,
    // with instance 0 when no # is given.
    std::string_view head = s;
    std::string_view member;
    if (wantMember) {
        size_t dot = s.find('.');
        if (dot == std::string_view::npos) return false;
        head = s.substr(0, dot);
        member = s.substr(dot + 1);
        if (!isIdentifier(member)) return false;
    }
    int instance = 0;
    size_t hash = head.find('#');
    if (hash != std::string_view::npos) {
        std::string_view k = head.substr(hash + 1);
        // Eight digits reach at most 99999999, which fits an int, so the from_chars result needs
        // no overflow check.
        if (k.empty() || k.size() > 8) return false;
        for (char c : k)
            if (c < '0' || c > '9') return false;
        std::from_chars(k.data(), k.data() + k.size(), instance);
        head = head.substr(0, hash);
    }
    if (!isIdentifier(head)) return false;
    arg.kind = ScenarioArg::Kind::Member;
    arg.text = std::string(head);
    arg.instance = instance;
    arg.member = std::string(member);
    return true;
}

// Matches one token against one element (not EXPR or PRINTABLE).
bool matchOne(const ScenarioElement& e, const Token& t, ScenarioArg& arg, std::string& error) {
    // Clears what an earlier try left behind; matchElement relies on this when it reuses one
    // argument for repeated items.
    arg = ScenarioArg{};
    auto fail = [&] {
        error = "expected " + describe(e) + ", found " + shown(t);
        return false;
    };
    bool word = t.kind == Token::Kind::Word;
    switch (e.slot) {
        case ScenarioSlot::Keyword:
            if (!word) return fail();
            for (const auto& c : e.choices)
                if (c == t.text) {
                    arg.kind = ScenarioArg::Kind::Word;
                    arg.text = t.text;
                    return true;
                }
            return fail();
        case ScenarioSlot::Number:
        case ScenarioSlot::Int:
        case ScenarioSlot::Count:
        case ScenarioSlot::Seconds: {
            double d;
            bool integer;
            if (!word || !parseScenarioNumber(t.text, d, integer)) return fail();
            bool wantWhole = e.slot == ScenarioSlot::Int || e.slot == ScenarioSlot::Count;
            // A double holds every whole number up to 9007199254740992 (2 to the power 53)
            // exactly, so within this limit the cast to int64_t below is in range.
            if (wantWhole && (!integer || std::fabs(d) > 9007199254740992.0)) return fail();
            if ((e.slot == ScenarioSlot::Count || e.slot == ScenarioSlot::Seconds) && d < 0) return fail();
            arg.kind = ScenarioArg::Kind::Number;
            arg.number = d;
            arg.integer = integer;
            // Stays 0 unless the number was written as whole: 2.5, 1e3 and 3f all give 0 here,
            // with the value in number. Read it only when integer is true or the slot demands a
            // whole number.
            arg.intValue = integer && std::fabs(d) <= 9007199254740992.0 ? static_cast<int64_t>(d) : 0;
            arg.text = t.text;
            return true;
        }
        case ScenarioSlot::Text:
            if (t.kind != Token::Kind::Text) return fail();
            arg.kind = ScenarioArg::Kind::Text;
            arg.text = t.text;
            return true;
        case ScenarioSlot::Name:
            // Bare and quoted names are both stored as Text, so a handler sees no difference
            // between them.
            if (t.kind != Token::Kind::Text && !word) return fail();
            if (t.text.empty()) {
                error = "a name cannot be empty";
                return false;
            }
            arg.kind = ScenarioArg::Kind::Text;
            arg.text = t.text;
            return true;
        case ScenarioSlot::Object:
        case ScenarioSlot::Address:
        case ScenarioSlot::Printable: {
            if (t.kind == Token::Kind::Text) {
                // A quoted path ("/Canvas/My Panel") or a quoted object name.
                if (t.text.empty() || t.text == "/") {
                    error = "expected " + describe(e) + ", found " + shown(t);
                    return false;
                }
                arg.kind = ScenarioArg::Kind::Address;
                // The whole quoted text becomes the name, dots included and with the leading slash
                // of a path. "Foo.count" in quotes therefore names an object and not a field of
                // Foo.
                arg.address.base = t.text[0] == '/' ? ScenarioAddress::Base::Path : ScenarioAddress::Base::Name;
                arg.address.name = t.text;
                arg.address.text = t.source;
                return true;
            }
            if (!word) return fail();
            arg.kind = ScenarioArg::Kind::Address;
            return parseScenarioAddress(t.text, arg.address, error);
        }
        case ScenarioSlot::Static: {
            // Splits at the first dot, and the rest must be an identifier without dots, so A.b
            // passes and A.b.c does not.
            size_t dot = t.text.find('.');
            if (!word || dot == std::string::npos || !isIdentifier(t.text.substr(0, dot)) ||
                !isIdentifier(t.text.substr(dot + 1)))
                return fail();
            arg.kind = ScenarioArg::Kind::Word;
            arg.text = t.text;
            return true;
        }
        case ScenarioSlot::Type:
            if (!word || !isIdentifier(t.text)) return fail();
            arg.kind = ScenarioArg::Kind::Word;
            arg.text = t.text;
            return true;
        case ScenarioSlot::Component:
            if (!word || !splitMember(t.text, false, arg)) return fail();
            return true;
        case ScenarioSlot::Operation:
            if (!word || !splitMember(t.text, true, arg)) return fail();
            return true;
        case ScenarioSlot::Value:
            arg.kind = ScenarioArg::Kind::Operand;
            // Fails with the operand's own error, which says more than "expected a value" would.
            return operandFromToken(t, arg.operand, error);
        case ScenarioSlot::Op:
            if (t.kind != Token::Kind::Op) return fail();
            arg.kind = ScenarioArg::Kind::Op;
            arg.op = t.op;
            arg.text = t.text;
            return true;
        case ScenarioSlot::Eq:
            // Ordering operators such as < are operator tokens too, but this slot refuses them.
            if (t.kind != Token::Kind::Op || (t.op != CompareOp::Eq && t.op != CompareOp::Ne)) return fail();
            arg.kind = ScenarioArg::Kind::Op;
            arg.op = t.op;
            arg.text = t.text;
            return true;
        // An expression spans several tokens, so one token cannot decide it. matchElement handles
        // this slot before it would call matchOne; anything that still arrives here fails.
        case ScenarioSlot::Expr: break;
    }
    return fail();
}

using TokenSeq = std::vector<const Token*>;

// Matches the tokens of one line against the tables. It keeps a view of the line, and token
// sequences hold pointers, so both the line and the token vector must stay in place while it
// works. The parsed results hold their own copies of the text.
class Parser {
public:
    explicit Parser(std::string_view line) : line_(line) {}

    // Cuts from the line itself, not from the tokens, so the original spacing and quotes survive.
    // end is exclusive.
    std::string sourceOf(const TokenSeq& seq, size_t begin, size_t end) const {
        if (begin >= end) return "";
        size_t b = seq[begin]->begin, e = seq[end - 1]->end;
        return std::string(line_.substr(b, e - b));
    }

    // What a matched form yields. args has one argument per element of the form, so a handler can
    // pick arguments by position. opIndex is the position of the comparison, or -1 without one.
    struct Match {
        std::vector<ScenarioArg> args;
        std::vector<std::pair<std::string, ScenarioArg>> options;
        int opIndex = -1;
        bool leftOut = false;
    };

    // Matches a whole token sequence against a form. `reached` tells how far it got, to pick the best
    // error among several forms.
    bool matchForm(const ScenarioForm& form, const TokenSeq& all, bool allowPartial, Match& m, std::string& error,
                   size_t& reached) {
        m = Match{};
        reached = 0;
        TokenSeq seq;
        // First takes out the words KEY=VALUE whose key this form knows, wherever they stand in
        // the line. A word with an unknown key stays in seq and has to match an element like any
        // other token.
        for (const Token* t : all) {
            if (t->kind == Token::Kind::Word && !form.options.empty()) {
                size_t eq = t->text.find('=');
                if (eq != std::string::npos && eq > 0) {
                    std::string key = t->text.substr(0, eq);
                    const ScenarioElement* opt = nullptr;
                    for (const auto& [k, e] : form.options)
                        if (k == key) opt = &e;
                    if (opt) {
                        // reached is still 0 here, so the error of another form that got further
                        // is preferred to this one.
                        if (!matchOption(key, *opt, *t, m, error)) return false;
                        continue;
                    }
                }
            }
            seq.push_back(t);
        }
        size_t p = 0;
        const auto& els = form.elements;
        for (size_t idx = 0; idx < els.size();) {
            const ScenarioElement& e = els[idx];
            size_t groupEnd = idx + 1;
            // Neighbouring elements with the same group number of 0 or more form one optional
            // part, which runs from idx up to groupEnd.
            if (e.group >= 0)
                while (groupEnd < els.size() && els[groupEnd].group == e.group) ++groupEnd;
            if (e.group >= 0) {
                ScenarioArg scratch;
                std::string ignored;
                // The first element alone decides whether the optional part is there; once it is,
                // the rest of the part is required. An Expr counts as present when any token is
                // left, because it cannot be tested on a single token.
                bool present = p < seq.size() && (e.slot == ScenarioSlot::Expr || matchOne(e, *seq[p], scratch, ignored));
                if (!present) {
                    // An absent part still adds an empty argument per element, so later ones keep
                    // their places. If elements 0 and 1 are left out, element 2 is still args[2].
                    for (size_t k = idx; k < groupEnd; ++k) m.args.emplace_back();
                    idx = groupEnd;
                    continue;
                }
            }
            for (size_t k = idx; k < groupEnd; ++k) {
                bool done = false;
                if (!matchElement(els, k, seq, p, allowPartial, m, error, done)) {
                    reached = p;
                    return false;
                }
                // The comparison was left out at the end of the line, and matchElement has already
                // filled the remaining arguments.
                if (done) {
                    reached = p;
                    return true;
                }
            }
            idx = groupEnd;
        }
        reached = p;
        // A form has to use up its tokens; a match of only the beginning is a failure.
        if (p < seq.size()) {
            error = "unexpected " + shown(*seq[p]);
            return false;
        }
        return true;
    }

    bool matchOption(const std::string& key, const ScenarioElement& e, const Token& t, Match& m, std::string& error) {
        for (const auto& [k, v] : m.options)
            if (k == key) {
                error = key + "= is given twice";
                return false;
            }
        // The value is built as a Word or a Text, so a slot that needs an operator token or an
        // expression cannot be met by an option. The word still has its quotes and escapes as
        // written, which is why a quoted value goes through readQuoted here.
        Token value;
        std::string raw = t.text.substr(key.size() + 1);
        value.source = raw;
        if (!raw.empty() && raw[0] == '"') {
            size_t i = 0;
            value.kind = Token::Kind::Text;
            if (!readQuoted(raw, i, value.text, error)) return false;
            if (i != raw.size()) {
                error = "unexpected text after " + key + "=\"...\"";
                return false;
            }
        } else {
            value.kind = Token::Kind::Word;
            value.text = raw;
        }
        ScenarioArg arg;
        if (!matchOne(e, value, arg, error)) {
            // Puts the key in front, as the message from matchOne speaks only of the value.
            error = key + "=: " + error;
            return false;
        }
        m.options.emplace_back(key, std::move(arg));
        return true;
    }

    // Matches element k at token p, appends its one argument and moves p past the tokens used.
    // done reports that the form ended early, and the caller must then stop.
    bool matchElement(const std::vector<ScenarioElement>& els, size_t k, const TokenSeq& seq, size_t& p,
                      bool allowPartial, Match& m, std::string& error, bool& done) {
        const ScenarioElement& e = els[k];
        if (p >= seq.size()) {
            // A printed expression may end before its comparison. The operator and all elements
            // after it get empty arguments, so opIndex then points at an empty argument; look at
            // leftOut first.
            if (allowPartial && (e.slot == ScenarioSlot::Op || e.slot == ScenarioSlot::Eq)) {
                m.leftOut = true;
                m.opIndex = static_cast<int>(m.args.size());
                for (size_t r = k; r < els.size(); ++r) m.args.emplace_back();
                done = true;
                return true;
            }
            error = "expected " + describe(e) + ", found the end of the line";
            return false;
        }
        if (e.slot == ScenarioSlot::Expr) {
            std::vector<std::string> stops;
            // The expression runs up to the first bare word that the following keyword element
            // accepts, or to the end of the line. That word cannot appear bare inside the
            // expression, but in quotes it does not stop it.
            if (k + 1 < els.size() && els[k + 1].slot == ScenarioSlot::Keyword) stops = els[k + 1].choices;
            size_t q = p;
            auto isStop = [&](const Token* t) {
                if (t->kind != Token::Kind::Word) return false;
                for (const auto& s : stops)
                    if (t->text == s) return true;
                return false;
            };
            while (q < seq.size() && !isStop(seq[q])) ++q;
            ScenarioArg arg;
            arg.kind = ScenarioArg::Kind::Expr;
            arg.expr = std::make_shared<ScenarioExpr>();
            // The expression gets exactly the tokens from p up to q, and its comparison may not be
            // left out.
            if (!parseExpression(seq, p, q, false, *arg.expr, error)) return false;
            m.args.push_back(std::move(arg));
            p = q;
            return true;
        }
        // A known expression name wins over an address and takes the rest of the line. An object
        // with the same name can still be meant by quoting it, since a quoted token skips this
        // branch.
        if (e.slot == ScenarioSlot::Printable && seq[p]->kind == Token::Kind::Word && expressionNameAt(seq, p, seq.size())) {
            ScenarioArg arg;
            arg.kind = ScenarioArg::Kind::Expr;
            arg.expr = std::make_shared<ScenarioExpr>();
            if (!parseExpression(seq, p, seq.size(), true, *arg.expr, error)) return false;
            m.args.push_back(std::move(arg));
            p = seq.size();
            return true;
        }
        if (e.repeat) {
            ScenarioArg list;
            list.kind = ScenarioArg::Kind::List;
            ScenarioArg item;
            if (!matchOne(e, *seq[p], item, error)) return false;
            // The first item is required and reports its error. Later ones are taken for as long
            // as they match, and the first that does not is left for the next element.
            list.items.push_back(std::move(item));
            ++p;
            std::string ignored;
            while (p < seq.size() && matchOne(e, *seq[p], item, ignored)) {
                list.items.push_back(std::move(item));
                ++p;
            }
            m.args.push_back(std::move(list));
            return true;
        }
        ScenarioArg arg;
        if (!matchOne(e, *seq[p], arg, error)) return false;
        if (e.slot == ScenarioSlot::Op || e.slot == ScenarioSlot::Eq) m.opIndex = static_cast<int>(m.args.size());
        m.args.push_back(std::move(arg));
        ++p;
        return true;
    }

    // The expression named by the words at p: two-word names first ("log count").
    const ScenarioExpressionEntry* expressionNameAt(const TokenSeq& seq, size_t p, size_t end, std::string* name = nullptr,
                                                    size_t* words = nullptr) {
        auto& table = scenarioExpressions();
        if (p >= end || seq[p]->kind != Token::Kind::Word) return nullptr;
        if (p + 1 < end && seq[p + 1]->kind == Token::Kind::Word) {
            std::string two = seq[p]->text + " " + seq[p + 1]->text;
            if (auto it = table.find(two); it != table.end()) {
                // name and words are written only on a hit, so a caller must check the returned
                // pointer before using them.
                if (name) *name = two;
                if (words) *words = 2;
                return &it->second;
            }
        }
        if (auto it = table.find(seq[p]->text); it != table.end()) {
            if (name) *name = seq[p]->text;
            if (words) *words = 1;
            return &it->second;
        }
        return nullptr;
    }

    bool parseExpression(const TokenSeq& seq, size_t begin, size_t end, bool allowPartial, ScenarioExpr& out,
                         std::string& error) {
        if (begin >= end) {
            error = "expected an expression, found the end of the line";
            return false;
        }
        // Counts the nesting on entry and undoes it in the destructor, whichever return is taken,
        // so depth_ is 0 again when the outermost call ends.
        struct Depth {
            int& d;
            explicit Depth(int& x) : d(++x) {}
            ~Depth() { --d; }
        } depth(depth_);
        // Four levels pass and a fifth is refused. An expression nests when one of its own forms
        // has an Expr element.
        if (depth_ > 4) {
            error = "expressions nest too deeply";
            return false;
        }
        std::string name;
        size_t words = 0;
        const ScenarioExpressionEntry* entry = expressionNameAt(seq, begin, end, &name, &words);
        if (!entry) {
            error = "unknown expression " + shown(*seq[begin]);
            return false;
        }
        // Without the words of the name, so elements match from index 0 and nothing at or beyond
        // end can be used.
        TokenSeq rest(seq.begin() + static_cast<long>(begin + words), seq.begin() + static_cast<long>(end));
        std::string best;
        size_t bestReached = 0;
        bool any = false;
        for (size_t f = 0; f < entry->forms.size(); ++f) {
            Match m;
            std::string err;
            size_t reached = 0;
            // The first form that matches wins, so the order of the forms matters when two of them
            // accept the same tokens.
            if (matchForm(entry->forms[f], rest, allowPartial, m, err, reached)) {
                out.name = name;
                out.form = static_cast<int>(f);
                out.args = std::move(m.args);
                out.opIndex = m.opIndex;
                out.comparisonLeftOut = m.leftOut;
                out.text = sourceOf(seq, begin, end);
                return true;
            }
            // Keeps the error of the form that got furthest, and the earlier one on a tie. If one
            // form stops at token 1 and the next at token 3, the second message is the one shown.
            if (!any || reached > bestReached) {
                best = err;
                bestReached = reached;
                any = true;
            }
        }
        error = name + ": " + best;
        return false;
    }

    bool parseCommand(const std::vector<Token>& tokens, ScenarioCommand& cmd, const ScenarioCommandEntry*& entryOut,
                      std::string& error) {
        // Holds pointers into tokens, which must not be empty; parseScenario skips blank and
        // comment lines before it calls this.
        TokenSeq seq;
        for (const auto& t : tokens) seq.push_back(&t);
        const Token& first = *seq[0];
        if (first.kind != Token::Kind::Word) {
            error = "a line starts with a command, found " + shown(first);
            return false;
        }
        auto& table = scenarioCommands();
        std::string name = first.text;
        size_t words = 1;
        if (seq.size() > 1 && seq[1]->kind == Token::Kind::Word) {
            std::string two = first.text + " " + seq[1]->text;
            // A two-word name is preferred to a command named by the first word alone, so the
            // second word is then no argument.
            if (table.count(two)) {
                name = two;
                words = 2;
            }
        }
        auto it = table.find(name);
        if (it == table.end()) {
            bool family = false;
            // Looks for registered names that begin with this word and a space. If there are some,
            // the word itself is known and the message quotes the second word as well.
            for (const auto& [n, e] : table) family = family || n.rfind(first.text + " ", 0) == 0;
            if (family && seq.size() > 1)
                error = "unknown command \"" + first.text + " " + seq[1]->source + "\"";
            else
                error = "unknown command " + shown(first);
            return false;
        }
        const ScenarioCommandEntry& entry = it->second;
        TokenSeq rest(seq.begin() + static_cast<long>(words), seq.end());
        std::string best;
        size_t bestReached = 0;
        for (size_t f = 0; f < entry.forms.size(); ++f) {
            Match m;
            std::string err;
            size_t reached = 0;
            // A command's own comparison must be complete; only a Printable element allows a part
            // to be missing, and only in its expression.
            if (matchForm(entry.forms[f], rest, false, m, err, reached)) {
                cmd.name = name;
                cmd.form = static_cast<int>(f);
                cmd.args = std::move(m.args);
                cmd.options = std::move(m.options);
                entryOut = &entry;
                return true;
            }
            if (f == 0 || reached > bestReached) {
                best = err;
                bestReached = reached;
            }
        }
        error = name + ": " + best;
        return false;
    }

private:
    std::string_view line_;
    int depth_ = 0;
};

// Reads up to the next space or address separator and leaves i on it. strchr also finds the end
// mark of its string, so a NUL ends the name as well. An empty name gives false.
bool readIdent(std::string_view raw, size_t& i, std::string& out) {
    size_t start = i;
    while (i < raw.size() && !isSpace(raw[i]) && !std::strchr(".[]/#\"@", raw[i]) && raw[i] != '\0') ++i;
    out = std::string(raw.substr(start, i - start));
    return !out.empty();
}

// Needs at least one digit. The limit is tested after each digit, so 1000000000000 stops at its
// tenth, before v can overflow, and out is then left alone.
bool readIndex(std::string_view raw, size_t& i, int& out) {
    size_t start = i;
    int64_t v = 0;
    while (i < raw.size() && raw[i] >= '0' && raw[i] <= '9') {
        v = v * 10 + (raw[i] - '0');
        if (v > kMaxIndex) return false;
        ++i;
    }
    out = static_cast<int>(v);
    return i > start;
}

}  // namespace

// Reads a number and tells whether it was written as whole: 5 and -5 are, while 5.0, 5e0 and 5f
// are not. out and integer are set only on success.
bool parseScenarioNumber(std::string_view s, double& out, bool& integer) {
    if (s.empty() || s.size() > 64) return false;
    std::string t(s);
    bool suffix = false;
    if (t.back() == 'f' || t.back() == 'F') {
        suffix = true;
        t.pop_back();
    }
    size_t k = 0;
    if (k < t.size() && (t[k] == '+' || t[k] == '-')) ++k;
    if (k >= t.size()) return false;
    bool digitStart = t[k] >= '0' && t[k] <= '9';
    bool dotStart = t[k] == '.' && k + 1 < t.size() && t[k + 1] >= '0' && t[k + 1] <= '9';
    // After the sign there must be a digit, or a dot with a digit behind it. This leaves words
    // such as nan and inf to be read as names; inf has lost its f above and fails at the i.
    if (!digitStart && !dotStart) return false;
    // A plus is stepped over, so parseDecimal starts at the digit or dot; a minus is passed on
    // with the number.
    const char* b = t.data() + (t[0] == '+' ? 1 : 0);
    const char* e = t.data() + t.size();
    double d = 0;
    if (!parseDecimal(b, e, d) || !std::isfinite(d)) return false;
    out = d;
    integer = !suffix && t.find_first_of(".eE") == std::string::npos;
    return true;
}

// Splits an address into a base and steps. Foo#2.count[3] gives the base Component with name Foo
// and instance 2, then a Member step count and an Index step 3. On failure out may hold the parts
// read so far.
bool parseScenarioAddress(std::string_view raw, ScenarioAddress& out, std::string& error) {
    out = ScenarioAddress{};
    out.text = std::string(raw);
    if (raw.empty()) {
        error = "an empty address";
        return false;
    }
    auto bad = [&](const std::string& what) {
        error = "bad address \"" + std::string(raw.substr(0, 80)) + "\": " + what;
        return false;
    };
    size_t i = 0;
    if (raw[0] == '"') {
        std::string s;
        if (!readQuoted(raw, i, s, error)) return false;
        if (s.empty()) return bad("an empty name");
        if (s[0] == '/') {
            if (s.size() < 2) return bad("an empty path");
            // The quoted path stays whole in name, slashes included, and is not cut into child
            // steps.
            out.base = ScenarioAddress::Base::Path;
        } else {
            out.base = ScenarioAddress::Base::Name;
        }
        out.name = s;
    } else if (raw[0] == '@') {
        ++i;
        if (i < raw.size() && raw[i] == '"') {
            if (!readQuoted(raw, i, out.name, error)) return false;
            if (out.name.empty()) return bad("@ needs a name");
        } else if (!readIdent(raw, i, out.name)) {
            return bad("@ needs a name");
        }
        out.base = ScenarioAddress::Base::Spawned;
    } else if (raw[0] == '/') {
        ++i;
        if (!readIdent(raw, i, out.name)) return bad("a path needs a name after /");
        // Here name has no slash, and the rest of the path turns into steps: /Canvas/0 is the root
        // name Canvas followed by a Child step 0.
        out.base = ScenarioAddress::Base::Root;
    } else {
        if (!readIdent(raw, i, out.name)) return bad(std::string("unexpected '") + raw[0] + "'");
        if (i < raw.size() && raw[i] == '#') {
            ++i;
            if (!readIndex(raw, i, out.instance)) return bad("# needs an instance number");
            // An instance number makes sense only on the way to a field, so Foo#2 alone or Foo#2/0
            // is refused.
            if (i >= raw.size() || raw[i] != '.') return bad(out.name + "#K must be followed by .FIELD");
            out.base = ScenarioAddress::Base::Component;
        } else if (out.name == "car") {
            // The bare word car has a base of its own. An object with that name can be addressed
            // in quotes, which gives the base Name.
            out.base = ScenarioAddress::Base::Car;
        } else {
            // Not final: after the steps are read this becomes Name unless the first step is a
            // field. Foo.count stays a Word, while Foo and Foo/0 become names.
            out.base = ScenarioAddress::Base::Word;
        }
    }
    // A pass takes one separator and what belongs to it, and the steps keep the order in which
    // they are written.
    while (i < raw.size()) {
        AddressStep step;
        char c = raw[i++];
        if (c == '.') {
            step.kind = AddressStep::Kind::Member;
            if (!readIdent(raw, i, step.name)) return bad("a . must be followed by a name");
        } else if (c == '[') {
            step.kind = AddressStep::Kind::Index;
            if (!readIndex(raw, i, step.index)) return bad("[ needs an index of 0 or more");
            if (i >= raw.size() || raw[i] != ']') return bad("missing ]");
            ++i;
        } else if (c == '/') {
            if (i < raw.size() && raw[i] >= '0' && raw[i] <= '9') {
                step.kind = AddressStep::Kind::Child;
                if (!readIndex(raw, i, step.index)) return bad("child index too large");
                // After a slash a leading digit means an index, so /2nd is refused. A child whose
                // name begins with a digit has to be quoted.
                if (i < raw.size() && !std::strchr("./[", raw[i])) return bad("a child index is a whole number");
            } else if (i < raw.size() && raw[i] == '"') {
                step.kind = AddressStep::Kind::ChildName;
                if (!readQuoted(raw, i, step.name, error)) return false;
                if (step.name.empty()) return bad("an empty child name");
            } else {
                step.kind = AddressStep::Kind::ChildName;
                if (!readIdent(raw, i, step.name)) return bad("a / must be followed by a child index or name");
            }
        } else {
            return bad(std::string("unexpected '") + (c >= 0x20 && c < 0x7f ? std::string(1, c) : "?") + "'");
        }
        out.steps.push_back(std::move(step));
    }
    // A bare word with no field step is an object name.
    if (out.base == ScenarioAddress::Base::Word &&
        (out.steps.empty() || out.steps[0].kind != AddressStep::Kind::Member))
        out.base = ScenarioAddress::Base::Name;
    return true;
}

// Parses the whole text before anything runs and stops at the first error, so a mistake on the
// last line keeps the first command from running too.
ParsedScenario parseScenario(std::string_view text, const std::string& fileName) {
    ParsedScenario result;
    // A UTF-8 byte order mark is no space to tokenize and would become part of the first word.
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    bool started = false;
    int lineNo = 0;
    size_t pos = 0;
    // The part after the last newline counts as a line even when it is empty, so a last line
    // without a newline is still read. Setting pos past the size ends the loop.
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        ++lineNo;
        auto fail = [&](const std::string& what) {
            result.ok = false;
            // Drops the commands already parsed, so a failed result does not carry half a
            // scenario.
            result.commands.clear();
            result.errorLine = lineNo;
            result.error = fileName + ":" + std::to_string(lineNo) + ": " + what;
            return result;
        };
        if (line.find('\0') != std::string_view::npos) return fail("a line contains a NUL byte");
        std::vector<Token> tokens;
        size_t contentEnd = 0;
        std::string error;
        if (!tokenize(line, tokens, contentEnd, error)) return fail(error);
        if (tokens.empty()) continue;
        // A parser per line, because the columns in the tokens refer to this line only.
        Parser parser(line);
        ScenarioCommand cmd;
        const ScenarioCommandEntry* entry = nullptr;
        if (!parser.parseCommand(tokens, cmd, entry, error)) return fail(error);
        // Goes by the order in the file. A settings command after the first boot or load is
        // refused here, as readSettings in the runner stops looking at that point.
        if (entry->beforeBoot && started) return fail(cmd.name + " must come before boot and load");
        if (cmd.name == "boot" || cmd.name == "load") started = true;
        // Counted from 1, with blank and comment lines included, so it matches what an editor
        // shows.
        cmd.line = lineNo;
        cmd.text = std::string(line.substr(tokens.front().begin, contentEnd - tokens.front().begin));
        result.commands.push_back(std::move(cmd));
    }
    return result;
}

}  // namespace stopline
