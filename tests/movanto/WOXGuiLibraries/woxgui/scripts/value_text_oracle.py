# Reads lines "format<TAB>template<TAB>text" and writes for each
# "parsed-ok<TAB>parsed text<TAB>formatted-ok<TAB>formatted text", computed the way a C program's
# "%lf" scan, printf and a case-free name lookup do it.
import math
import re
import sys

ENTRIES = [(0.0, 'Off'), (100.0, 'Max'), (-2.5, 'Auto'), (12.0, 'Douze')]

DECIMAL = re.compile(r'[ \t\n\v\f\r]*([+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?)')
WORD = re.compile(r'[ \t\n\v\f\r]*([+-]?)(infinity|inf(?!i)|nan)', re.IGNORECASE)
FORMAT = re.compile(r'(?:[^%]|%%)*%[-+ 0#]*\d{0,3}(?:\.\d{0,3})?[feg](?:[^%]|%%)*\Z')


def number(text):
    m = DECIMAL.match(text)
    if m:
        return float(m.group(1))
    m = WORD.match(text)
    if m:
        value = float('nan') if m.group(2).lower() == 'nan' else float('inf')
        return -value if m.group(1) == '-' else value
    return None


def write(fmt, value):
    if not FORMAT.match(fmt):
        fmt = '%g'
    if math.isinf(value) or math.isnan(value):
        # C pads inf and nan with blanks even under the 0 flag; python pads them with zeros.
        fmt = re.sub(r'%([-+ 0#]*)', lambda m: '%' + m.group(1).replace('0', ''), fmt)
    return fmt % value


def parse(fmt, text):
    n = number(text)
    if n is not None:
        return True, write(fmt, n)
    words = text.split()
    if words:
        for value, name in ENTRIES:
            if name.lower() == words[0].lower():
                return True, write(fmt, value)
    return False, text


def show(fmt, template, text):
    n = number(text)
    if n is None:
        return False, text
    for value, name in ENTRIES:
        if value == n:
            return True, template.replace('<VAL>', write(fmt, value)).replace('<STR>', name)
    return False, text


for line in open(sys.argv[1], encoding='utf-8').read().split('\n'):
    if not line:
        continue
    fmt, template, text = line.split('\t')
    p = parse(fmt, text)
    s = show(fmt, template, text)
    print('%d\t%s\t%d\t%s' % (p[0], p[1], s[0], s[1]))
