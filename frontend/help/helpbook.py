#!/usr/bin/env python3
"""Turns the help project in this folder into what the Windows program needs,
so that both platforms keep one set of pages.

    helpbook.py chm-project SRC-DIR OUT-DIR
        Copies the project's files into OUT-DIR and writes OUT-DIR/Tolvane.hhp,
        the project for the compiled help file Tolvane.HLP (chmcmd compiles
        it). That project names the compiled file and opens at the dialog's
        topic by default, which the shared project leaves out for the sake of
        the wxWidgets contents tree.

    helpbook.py topics SRC-DIR OUT.cpp
        Writes the table of topics (HelpTopics.h): each context number of the
        contents, with its page, and the title and text of that page for a
        control's pop-up.

    helpbook.py zip-book SRC-DIR OUT FILE...
        Writes the help book of the wxWidgets help viewer: a zip archive of
        the project's FILEs in their order, each dated SOURCE_DATE_EPOCH (or
        1980-01-01 without it), so that the same pages give the same bytes.

    helpbook.py unstamp-chm FILE.HLP
        Clears the times that chmcmd writes into the compiled help file (its
        header and its #SYSTEM file), which no reader of the file needs, for
        the same reason.
"""
import html
import html.parser
import os
import re
import shutil
import sys
import time
import zipfile

PROJECT = "tolvane.hhp"
CONTENTS = "tolvane.hhc"


class ContentsReader(html.parser.HTMLParser):
    """The (context, page) pairs of a contents file, in their order."""

    def __init__(self):
        super().__init__()
        self.entries = []
        self._params = None

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "object" and attrs.get("type") == "text/sitemap":
            self._params = {}
        elif tag == "param" and self._params is not None:
            self._params[attrs.get("name", "").lower()] = attrs.get("value", "")

    def handle_endtag(self, tag):
        if tag == "object" and self._params is not None:
            if "id" in self._params:
                self.entries.append((int(self._params["id"], 0), self._params["local"]))
            self._params = None


class PageReader(html.parser.HTMLParser):
    """A page's heading and the text of its paragraphs and list items."""

    BLOCKS = ("p", "li")

    def __init__(self):
        super().__init__()
        self.title = ""
        self.paragraphs = []
        self._inside = None
        self._text = ""

    def handle_starttag(self, tag, attrs):
        if tag == "h3" or (tag in self.BLOCKS and self._inside is None):
            self._inside, self._text = tag, ""

    def handle_endtag(self, tag):
        if tag != self._inside:
            return
        text = re.sub(r"\s+", " ", self._text).strip()
        if tag == "h3":
            self.title = text
        elif text:
            self.paragraphs.append(text)
        self._inside = None

    def handle_data(self, data):
        if self._inside:
            self._text += data


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def contents(src):
    reader = ContentsReader()
    reader.feed(read(os.path.join(src, CONTENTS)))
    return reader.entries


def project_files(src):
    """The project file's [FILES] section and the files its options name."""
    files, section = [], None
    for line in read(os.path.join(src, PROJECT)).splitlines():
        line = line.strip()
        if line.startswith("["):
            section = line
        elif line and not line.startswith(";"):
            if section == "[FILES]":
                files.append(line)
            elif "=" in line and line.split("=", 1)[0] in ("Contents file", "Index file"):
                files.append(line.split("=", 1)[1])
    return files


def chm_project(src, out):
    os.makedirs(out, exist_ok=True)
    for name in project_files(src):
        shutil.copyfile(os.path.join(src, name), os.path.join(out, name))
    first_page = contents(src)[0][1]
    lines = [line for line in read(os.path.join(src, PROJECT)).splitlines()
             if not line.startswith(";")]  # the comments speak of the shared project
    options = lines.index("[OPTIONS]") + 1
    lines[options:options] = ["Compiled file=Tolvane.HLP", "Default topic=" + first_page]
    with open(os.path.join(out, "Tolvane.hhp"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def topics(src, out):
    rows = []
    for context, page in contents(src):
        reader = PageReader()
        reader.feed(read(os.path.join(src, page)))
        if not reader.title or not reader.paragraphs:
            sys.exit("helpbook.py: %s has no heading or no text" % page)
        text = html.unescape("\n\n".join(reader.paragraphs))
        rows.append("    {%d, %s, %s,\n     %s}," % (context, c_string(page),
                                                    c_string(html.unescape(reader.title)),
                                                    c_string(text).replace("\n", "\\n")))
    with open(out, "w", encoding="utf-8") as f:
        f.write("// The topics of the help book, written by frontend/help/helpbook.py from\n"
                "// its contents and pages: do not edit.\n"
                '#include "HelpTopics.h"\n\n'
                "const HelpTopic kHelpTopics[] = {\n%s\n};\n"
                "const std::size_t kHelpTopicCount = %d;\n" % ("\n".join(rows), len(rows)))


def zip_book(src, out, files):
    epoch = int(os.environ.get("SOURCE_DATE_EPOCH", "315532800"))
    date = time.gmtime(max(epoch, 315532800))[:6]  # zip dates start in 1980
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as book:
        for name in files:
            entry = zipfile.ZipInfo(name, date)
            entry.compress_type = zipfile.ZIP_DEFLATED
            entry.external_attr = 0o644 << 16
            with open(os.path.join(src, name), "rb") as f:
                book.writestr(entry, f.read())


# A compiled help file holds the time it was made twice: in its header
# ("ITSF", at offset 16) and in its #SYSTEM file (entry 10), which lies in the
# uncompressed section 0 and is found through the directory's listing chunks
# ("PMGL"): each entry a name, its section, offset and length.
def _encint(data, at):
    value = 0
    while True:
        byte = data[at]
        at += 1
        value = value << 7 | byte & 0x7F
        if byte < 0x80:
            return value, at


def _directory_entry(data, wanted):
    directory = int.from_bytes(data[0x48:0x50], "little")
    chunk_size = int.from_bytes(data[directory + 0x10:directory + 0x14], "little")
    first = directory + int.from_bytes(data[directory + 8:directory + 12], "little")
    for chunk in range(first, len(data) - chunk_size + 1, chunk_size):
        if data[chunk:chunk + 4] != b"PMGL":
            continue
        end = chunk + chunk_size - int.from_bytes(data[chunk + 4:chunk + 8], "little")
        at = chunk + 0x14
        while at < end:
            length, at = _encint(data, at)
            name = bytes(data[at:at + length])
            at += length
            section, at = _encint(data, at)
            offset, at = _encint(data, at)
            size, at = _encint(data, at)
            if name == wanted and section == 0:
                return offset, size
    sys.exit("no %s in the compiled help file" % wanted.decode())


def unstamp_chm(path):
    with open(path, "rb") as f:
        data = bytearray(f.read())
    if data[:4] != b"ITSF":
        sys.exit("%s is no compiled help file" % path)
    data[16:20] = bytes(4)
    offset, size = _directory_entry(data, b"/#SYSTEM")
    at = int.from_bytes(data[0x58:0x60], "little") + offset
    end, at = at + size, at + 4  # after the version
    while at + 4 <= end:
        code = int.from_bytes(data[at:at + 2], "little")
        length = int.from_bytes(data[at + 2:at + 4], "little")
        if code == 10:
            data[at + 4:at + 4 + length] = bytes(length)
        at += 4 + length
    with open(path, "wb") as f:
        f.write(data)


def main(argv):
    if len(argv) == 4 and argv[1] == "chm-project":
        chm_project(argv[2], argv[3])
    elif len(argv) == 4 and argv[1] == "topics":
        topics(argv[2], argv[3])
    elif len(argv) >= 4 and argv[1] == "zip-book":
        zip_book(argv[2], argv[3], argv[4:])
    elif len(argv) == 3 and argv[1] == "unstamp-chm":
        unstamp_chm(argv[2])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
