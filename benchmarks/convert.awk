# The benchmark's reference conversion: one files.bbs on the input, its dirN
# listing on the output, byte for byte what lumov writes for the areas that
# generate-area makes.
#
#   mawk -f convert.awk files.bbs > dirN
#
# Lines end with CR LF; the byte 26 ends the text. Entries are cut at fixed
# columns (name 1-13, size 14-17, date 18-26 with the new-file mark last,
# description from 27); a description longer than 45 characters continues on
# a second line. It relies on mawk counting bytes, not characters.

BEGIN {
  RS = "\r\n"
  ORS = "\r\n"
  missing = "--} Lumov v4.4 Reports: - DESC Not Found -"
  indent = sprintf("%32s", "")
}

{
  eof = index($0, "\032")
  if (eof) {
    $0 = substr($0, 1, eof - 1)
    if ($0 == "") exit
  }

  if ($0 == "" || substr($0, 1, 1) == " " || substr($0, 17, 1) != " ") {
    print
  } else {
    size = substr($0, 14, 4) + 0
    if (size < 1) size = 1

    date = substr($0, 18, 9)
    if (substr(date, 1, 1) == " " && substr(date, 3, 1) == "-") date = "0" substr(date, 2)
    if (date == "") date = "Missing!"
    mark = substr(date, length(date), 1) == "*" ? " *" : "  "

    head = sprintf("%s%8d  %s%s", substr($0, 1, 13), int(size * 1024 + 0.5), substr(date, 1, 8), mark)

    text = substr($0, 27)
    first = substr(text, 1, 1)
    if (text == "" || first == " " || first == "(" || first == "." || first == "-") {
      print head missing
    } else {
      gsub(/,/, " ", text)
      if (length(text) <= 45) {
        print head text
      } else {
        # The last blank among the first 39 characters; without one, 45 and 33 blanks.
        at = 0
        for (i = 39; i > 0; i--) if (substr(text, i, 1) == " ") { at = i; break }
        if (at) {
          print head substr(text, 1, at - 1)
          print indent substr(text, at)
        } else {
          print head substr(text, 1, 45)
          print indent " " substr(text, 46)
        }
      }
    }
  }

  if (eof) exit
}
