#!/usr/bin/env python3
"""Lists the English texts of the program that a language file lacks.

The texts are found in the sources: the string literals handed to the
functions that translate what they show (Tx, Translate, TxCount and the
message functions that translate their texts), and the literals of the
constant tables ("kName[] = {...}") whose entries such a function is given.
A text counts as present when the language file has a line for it, with
"$APP_NAME$" standing for the product name as the program reads it.

  check_translations.py [SOURCE_ROOT] [LANGUAGE_FILE]
Exit status 1 when a text is missing (each is printed with its file).
  check_translations.py --self-test [SOURCE_ROOT] [LANGUAGE_FILE]
checks that the check sees a text go missing: without the line of a text the
window shows through each way this script knows, it must fail and name it.
"""
import re
import sys
from pathlib import Path

# The functions whose literal arguments are English texts shown translated.
TRANSLATING = ["Tx", "Translate", "TxCount", "Inform", "Warn", "ShowMsgDialog", "ShowDialogEx",
               "Ask", "TChoiceImage", "AddItem", "AddCheck", "make", "Confirm", "ShowAt",
               "ShowRefusal"]
LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
CALL = re.compile(r"\b(" + "|".join(TRANSLATING) + r")\s*\(")
TABLE_USE = re.compile(r"\b(?:Tx|Translate|TxCount)\s*\(\s*(k[A-Z]\w*)")
# Named text constants ("kChangedReason[] = "...""), which a file hands to the
# translation by name or through a list of them.
TEXT_CONSTANT = re.compile(r"\b(k[A-Z]\w*)\s*(?:\[\s*\])?\s*=\s*((?:\"(?:[^\"\\\n]|\\.)*\"\s*)+);")
# Literals that are no text shown: object and settings names, resource and file
# paths, masks, placeholders.
NOT_TEXT = re.compile(r"^(?:[a-z]+[A-Z]\w*|[a-z_]+|[A-Z][a-z]+(?:[A-Z][a-z]+)+|[:/*$].*|"
                      r".*\.(?:svg|png|html)|[0-9A-F]{8,}|[^A-Za-z]*)$")


ESCAPES = {"n": "\n", "r": "\r", "t": "\t", '"': '"', "'": "'", "\\": "\\", "?": "?"}


def unescape(s):
    """A C++ literal's text: simple escapes and universal character names."""
    def one(m):
        if m.group(1):
            return chr(int(m.group(1), 16))
        return ESCAPES.get(m.group(2), m.group(2))
    return re.sub(r"\\(?:u([0-9A-Fa-f]{4})|(.))", one, s)


def call_arguments(source, start):
    """The text of a call's arguments: from after "(" to its matching ")"."""
    depth, i = 1, start
    in_str = False
    while i < len(source) and depth:
        c = source[i]
        if in_str:
            if c == "\\":
                i += 1
            elif c == '"':
                in_str = False
        elif c == '"':
            in_str = True
        elif c == "(":
            depth += 1
        elif c == ")":
            depth -= 1
        i += 1
    return source[start:i - 1]


def literals(fragment):
    """Each run of adjacent literals joined, as the compiler joins them."""
    out = []
    for run in re.finditer(r'(?:"(?:[^"\\\n]|\\.)*"\s*)+', fragment):
        out.append(unescape("".join(LITERAL.findall(run.group(0)))))
    return out


def texts_of(path):
    source = path.read_text(encoding="utf-8", errors="replace")
    # Comments hold quotes that are no code.
    source = re.sub(r"//[^\n]*", "", source)
    found = []
    for m in CALL.finditer(source):
        found += literals(call_arguments(source, m.end()))
    if TABLE_USE.search(source) or CALL.search(source):
        for m in TEXT_CONSTANT.finditer(source):
            found += literals(m.group(2))
    for name in set(TABLE_USE.findall(source)):
        decl = re.search(r"\b" + name + r"\s*\[\s*\w*\s*\]\s*=\s*\{", source)
        if decl:
            found += literals(call_arguments(source.replace("{", "(").replace("}", ")"), decl.end()))
        else:
            init = re.search(r"\b" + name + r"\s*=\s*((?:\"(?:[^\"\\\n]|\\.)*\"\s*)+);", source)
            if init:
                found += literals(init.group(1))
    return [t for t in found if not NOT_TEXT.match(t)]


def catalogue(path):
    keys = set()
    text = path.read_bytes().decode("utf-8-sig")
    for line in text.replace("\r\n", "\n").replace("\r", "\n").split("\n"):
        if "=" in line and not line.startswith(";"):
            key = line.split("=", 1)[0]
            keys.add(re.sub(r"\$APP_NAME\$", "Norvalis", key, flags=re.I))
    return keys


def missing_texts(root, keys):
    missing = {}
    for path in sorted((root / "src").rglob("*")):
        if path.suffix not in (".cpp", ".h") or "/cli/" in str(path):
            continue
        for text in texts_of(path):
            key = text.replace("\r\n", "\\n").replace("\n", "\\n")
            if key not in keys:
                missing.setdefault(key, str(path.relative_to(root)))
    return missing


# One text for each way a text reaches the translation: a direct call, a
# message function, a table handed over by name, a named text constant.
SELF_TEST_TEXTS = ["Start Over", "Folder must exist", "Ready to go!",
                   " \u25cf target drive is read-only"]


def self_test(root, lng):
    keys = catalogue(lng)
    failures = 0
    for text in SELF_TEST_TEXTS:
        if text not in keys:
            print(f"self-test: {text!r} is not in {lng.name} to begin with")
            failures += 1
        elif text not in missing_texts(root, keys - {text}):
            print(f"self-test: without its line, {text!r} went unnoticed")
            failures += 1
    return 1 if failures else 0


def main():
    args = sys.argv[1:]
    testing = bool(args) and args[0] == "--self-test"
    if testing:
        args = args[1:]
    root = Path(args[0] if args else Path(__file__).resolve().parent.parent)
    lng = Path(args[1]) if len(args) > 1 else root / "Languages" / "de.lng"
    if testing:
        return self_test(root, lng)
    missing = missing_texts(root, catalogue(lng))
    for key, where in missing.items():
        print(f"{where}: {key}")
    if missing:
        print(f"{len(missing)} texts have no line in {lng.name}", file=sys.stderr)
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
