#!/usr/bin/env python3
"""Mail messages made with Python's email package, for the reader's interop tests.

    mail_fixtures.py OUT

writes OUT/maildir/{new,cur,tmp} with the messages (CR LF line ends), the original of every
attachment under OUT/orig/, and OUT/manifest.txt, one record a line, fields split by a tab:

    message N FILE                  message N (1-based, in the order a POP3 server lists them)
    header N NAME HEX               the value Python reads for header NAME (hex of its bytes,
                                    folded lines joined by CR and the continuation's blank)
    attachment N NAME ORIGINAL      the next attachment of message N: the name it is extracted
                                    under ("-" for a numbered one) and the file it must equal
"""
import binascii
import os
import random
import subprocess
import sys
import tempfile
from email import message_from_bytes, policy
from email.header import Header
from email.mime.application import MIMEApplication
from email.mime.base import MIMEBase
from email.mime.multipart import MIMEMultipart
from email.mime.text import MIMEText
from email import charset as charsets

out = sys.argv[1]
os.makedirs(os.path.join(out, "orig"), exist_ok=True)
for sub in ("new", "cur", "tmp"):
    os.makedirs(os.path.join(out, "maildir", sub), exist_ok=True)
rng = random.Random(22)
QP_UTF8 = charsets.Charset("utf-8")
QP_UTF8.body_encoding = charsets.QP
manifest = []
messages = []


def original(name, data):
    path = os.path.join(out, "orig", "%d-%d" % (len(messages) + 1, len(manifest)))
    with open(path, "wb") as f:
        f.write(data)
    return path


def attachment(number, name, data):
    manifest.append(("attachment", str(number), name, original(name, data)))


def binhex_of(name, data):
    """BinHex 4.0 of a data file, made by macutils' encoder."""
    with tempfile.TemporaryDirectory(prefix="mailin-binhex-") as d:
        path = os.path.join(d, name)
        with open(path, "wb") as f:
            f.write(data)
        text = subprocess.run(["binhex", "-d", name], cwd=d, check=True,
                              capture_output=True).stdout.decode("ascii")
    # The encoder's own first line is free text; mail carries the usual one.
    body = text[text.index(":"):]
    return "(This file must be converted with BinHex 4.0)\n\n" + body


def uuencode(name, data):
    lines = ["begin 644 " + name]
    for i in range(0, len(data), 45):
        lines.append(binascii.b2a_uu(data[i:i + 45]).decode("ascii").rstrip("\n"))
    lines += ["`", "end"]
    return "\n".join(lines) + "\n"


def add(msg):
    msg["To"] = "carol@example.org"
    msg["Message-ID"] = "<m%d@example.org>" % (len(messages) + 1)
    msg["Date"] = "Thu, 24 Dec 2026 10:0%d:00 +0000" % len(messages)
    messages.append(msg.as_bytes(policy=policy.compat32.clone(linesep="\r\n")))


# 1. Text only, quoted-printable, a long subject that the generator folds.
m = MIMEText("Caf\u00e9 au lait, =equals= and a long line " + "x" * 90 + "\n", "plain", QP_UTF8)
m["Subject"] = ("Quarterly figures for the northern region, with the notes from the meeting "
                "held on Tuesday afternoon")
m["From"] = "Alice Example <alice@example.org>"
add(m)

# 2. Mixed: text, then Base64, quoted-printable and named attachments, names of every kind.
m = MIMEMultipart()
m["Subject"] = "Files"
m["From"] = "bob@example.org"
m.attach(MIMEText("See the attached files.\n"))
data = bytes(rng.randrange(256) for _ in range(3000))
a = MIMEApplication(data, "octet-stream")
a.set_param("name", "data.bin")
a.add_header("Content-Disposition", "attachment", filename="data.bin")
m.attach(a)
attachment(2, "data.bin", data)
notes = "line one\nline two = three\n" + "long " * 30 + "\n"
a = MIMEText(notes, "plain", QP_UTF8)
a.set_param("name", "notes.txt")
m.attach(a)
# Quoted-printable text comes back with the host's line ends, CR; only application parts take
# the name they carry.
attachment(2, "-", notes.replace("\n", "\r").encode("utf-8"))
data = bytes(rng.randrange(256) for _ in range(700))
a = MIMEApplication(data, "octet-stream")
a.set_param("name", ("utf-8", "", "na\u00efve.png"))  # the extended form
m.attach(a)
attachment(2, "na\u00efve.png", data)
data = bytes(rng.randrange(256) for _ in range(500))
a = MIMEApplication(data, "octet-stream")
a.set_param("name", Header("r\u00e9sum\u00e9.pdf", "utf-8").encode())  # an encoded word
m.attach(a)
attachment(2, "r\u00e9sum\u00e9.pdf", data)
add(m)

# 3. Nested: an alternative part inside the mixed one, and a BinHex part.
m = MIMEMultipart()
m["Subject"] = "Nested"
m["From"] = "carol@example.org"
m.attach(MIMEText("Two forms follow.\n"))
alt = MIMEMultipart("alternative")
plain = MIMEText("alt plain\n")
html = MIMEText("<p>alt html \u2013 dash</p>\n", "html", QP_UTF8)
alt.attach(plain)
alt.attach(html)
m.attach(alt)
pict = b"binhex data\x00\x01\xff" * 40
bh = MIMEBase("application", "mac-binhex40")
bh.set_payload(binhex_of("pict.dat", pict).replace("\n", "\r\n"))
m.attach(bh)
add(m)
parsed = message_from_bytes(messages[-1])
both = b"".join(p.get_payload(decode=True).replace(b"\r\n", b"\r")
                if p["Content-Transfer-Encoding"] == "quoted-printable" else p.get_payload(decode=True)
                for p in parsed.get_payload()[1].get_payload())
manifest.append(("attachment", "3", "-", original("-", both)))
attachment(3, "pict.dat", pict)

# 4. One part whose body carries a uuencoded and a BinHex block.
photo = bytes(rng.randrange(256) for _ in range(2000))
sheet = b"sheet" * 100
body = "Two files below.\n\n" + uuencode("photo.jpg", photo) + "\n" + binhex_of("sheet.dat", sheet)
m = MIMEText(body)
m["Subject"] = "=?utf-8?q?Blocks_=E2=80=93_old_style?="
m["From"] = "dave@example.org"
add(m)
attachment(4, "photo.jpg", photo)
attachment(4, "sheet.dat", sheet)

for n, raw in enumerate(messages, 1):
    name = "%d.m%d" % (1700000000 + n, n)
    with open(os.path.join(out, "maildir", "cur", name + ":2,"), "wb") as f:
        f.write(raw)
    manifest.insert(0, ("message", str(n), name))
    parsed = message_from_bytes(raw)
    for header in ("Subject", "From", "To", "Date", "Message-ID", "Content-Type"):
        value = parsed[header]
        if value is not None:
            manifest.append(("header", str(n), header,
                             value.replace("\r\n", "\r").encode("utf-8").hex()))

with open(os.path.join(out, "manifest.txt"), "w", encoding="utf-8") as f:
    for record in sorted(manifest, key=lambda r: (r[0] != "message",)):
        f.write("\t".join(record) + "\n")
