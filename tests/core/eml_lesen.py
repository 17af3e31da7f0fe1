#!/usr/bin/env python3
"""Reads an e-mail draft back with Python's own e-mail parser, as a mail program would, and prints
what it found as JSON: the decoded headers, the sender's name and address, the body, every
attachment (name, type, bytes in hex), the defects the parser found in the parts and in every
header of every part, and the lines of the headers longer than 78 bytes."""
import email
import email.policy
import json
import sys

with open(sys.argv[1], "rb") as f:
    roh = f.read()
nachricht = email.message_from_bytes(roh, policy=email.policy.default)

# An attachment's name as encoded words inside quotes in Content-Type is what Outlook reads (and
# Outlook and Thunderbird write); Python reports it, so these two reports on Content-Type alone
# are no defect of the draft.
OUTLOOK_NAME = {"encoded word inside quoted string", "missing trailing whitespace after encoded-word"}


def kopf_defekte(teil):
    for name, wert in teil.items():
        for d in getattr(wert, "defects", ()):
            if name.lower() == "content-type" and str(d) in OUTLOOK_NAME:
                continue
            yield f"{name}: {type(d).__name__} ({d})"


def kopfzeilen(roh):
    """The header lines of the message and of every part (each ends before the first empty
    line after a boundary or the start)."""
    im_kopf = True
    for zeile in roh.split(b"\r\n"):
        if im_kopf and zeile == b"":
            im_kopf = False
        elif zeile.startswith(b"--=_Kelvaro_Entwurf"):
            im_kopf = True
        elif im_kopf:
            yield zeile


teile = [t for t in nachricht.walk() if not t.is_multipart()]
text = teile[0]
von = nachricht["From"]
print(json.dumps({
    "from": str(von or ""),
    "von_name": von.addresses[0].display_name if von else "",
    "von_adresse": von.addresses[0].addr_spec if von else "",
    "to": str(nachricht["To"] or ""),
    "subject": str(nachricht["Subject"] or ""),
    "x_unsent": str(nachricht["X-Unsent"] or ""),
    "mime": nachricht.get_content_type(),
    "text_art": text.get_content_type(),
    "text": text.get_content(),
    "anhaenge": [{"name": t.get_filename(), "name_in_art": t.get_param("name"),
                  "art": t.get_content_type(),
                  "inhalt": t.get_payload(decode=True).hex()} for t in teile[1:]],
    "defekte": [type(d).__name__ for t in nachricht.walk() for d in t.defects]
               + [d for t in nachricht.walk() for d in kopf_defekte(t)],
    "lange_kopfzeilen": [z.decode("utf-8", "replace") for z in kopfzeilen(roh) if len(z) > 78],
}, ensure_ascii=False))
