# Prints, for each .DBF file given, the header's record length and every
# field as "name type length decimals", read with the independent dbfread.
import sys
from dbfread import DBF

for path in sys.argv[1:]:
    t = DBF(path, load=False)
    print("TABLE %s %d %d" % (path, t.header.recordlen, t.header.numrecords))
    for f in t.fields:
        print("FIELD %s %s %d %d" % (f.name, f.type, f.length, f.decimal_count))
