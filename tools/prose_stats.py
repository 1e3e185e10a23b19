#!/usr/bin/env python3
"""How long the sentences of the guides are.

Every paragraph and every list item starts a sentence; code blocks, tables, headings and
HTML comments are left out.  A sentence ends at `.`, `!` or `?` when a blank or the end of its
paragraph comes next: so `build.sh`, `2.5` and `...)` end nothing, nor do the abbreviations
`e.g.`, `i.e.`, `etc.`, `cf.` and `vs.`.  Text in backticks is one word and never ends a
sentence; a link counts as its text.  A bold lead (`**No display.** The game...`) or a
sentence closed inside brackets runs on into the next: the stricter count.  With --closers, closing brackets, quotes and
emphasis marks may stand between the stop and the blank.

  tools/prose_stats.py FILE...             per file: sentences, mean words, over 60, longest
  tools/prose_stats.py --over N FILE...    also lists each sentence of more than N words
  tools/prose_stats.py --closers FILE...   a stop may be followed by `)`, `**`, a quote ...
  tools/prose_stats.py --max-mean M --max-words W FILE...
                                           exit status 1 when a file's mean is above M or a
                                           sentence above W words
"""
import re
import sys

ABBREVIATIONS = ("e.g.", "i.e.", "etc.", "cf.", "vs.")
CLOSERS = ""
CLOSING_MARKS = "*_)]\"'\u201d\u2019"
LIST_ITEM = re.compile(r"^\s*(?:[-*+]|\d+[.)])\s+")


def blocks(text):
    """The paragraphs and list items of a markdown text, each as one line of prose."""
    text = re.sub(r"<!--.*?-->", " ", text, flags=re.S)
    out, current, fenced = [], [], False

    def close():
        if current:
            out.append(" ".join(current))
            current.clear()

    for line in text.splitlines():
        stripped = line.strip()
        if stripped.startswith("```") or stripped.startswith("~~~"):
            close()
            fenced = not fenced
            continue
        if fenced:
            continue
        if not stripped or stripped.startswith("#") or stripped.startswith("|"):
            close()
            continue
        m = LIST_ITEM.match(line)
        if m:
            close()
            current.append(line[m.end():].strip())
        else:
            current.append(stripped)
    close()
    return out


def prose_of(block):
    """The block with each code span one word and each link its text."""
    block = re.sub(r"`[^`]*`", "CODE", block)
    block = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", block)
    return block


def sentences(block):
    text = prose_of(block)
    found, start = [], 0
    for m in re.finditer(r"[.!?]", text):
        end = m.end()
        while end < len(text) and text[end] in CLOSERS:
            end += 1
        if end < len(text) and not text[end].isspace():
            continue
        word = text[start:m.end()].split()[-1].lower().lstrip("(*_\"'")
        if word in ABBREVIATIONS or re.fullmatch(r"\.+", word):
            continue
        if text[m.start() - 2:m.end()] == "...":
            continue
        found.append(text[start:end].strip())
        start = end
    rest = text[start:].strip()
    if rest and re.search(r"\w", rest):
        found.append(rest)
    return [s for s in found if re.search(r"\w", s)]


def words(sentence):
    return len([w for w in sentence.split() if re.search(r"\w", w)])


def stats(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    return [s for b in blocks(text) for s in sentences(b)]


def main(argv):
    over = max_mean = max_words = None
    files = []
    args = list(argv)
    while args:
        a = args.pop(0)
        if a == "--over":
            over = int(args.pop(0))
        elif a == "--max-mean":
            max_mean = float(args.pop(0))
        elif a == "--closers":
            global CLOSERS
            CLOSERS = CLOSING_MARKS
        elif a == "--max-words":
            max_words = int(args.pop(0))
        else:
            files.append(a)
    if not files:
        print(__doc__.strip())
        return 2
    failed = False
    print(f"{'file':32} {'sentences':>9} {'mean':>5} {'>60':>4} {'longest':>7}")
    for path in files:
        found = stats(path)
        counts = [words(s) for s in found]
        mean = sum(counts) / len(counts) if counts else 0.0
        longest = max(counts, default=0)
        print(f"{path:32} {len(found):9} {mean:5.1f} {sum(c > 60 for c in counts):4} {longest:7}")
        if over is not None:
            for s, c in zip(found, counts):
                if c > over:
                    print(f"  {c:4} words: {s}")
        if max_mean is not None and mean > max_mean:
            print(f"{path}: a mean of {mean:.1f} words a sentence, above {max_mean:g}", file=sys.stderr)
            failed = True
        if max_words is not None and longest > max_words:
            for s, c in zip(found, counts):
                if c > max_words:
                    print(f"{path}: a sentence of {c} words, above {max_words}: {s}", file=sys.stderr)
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
