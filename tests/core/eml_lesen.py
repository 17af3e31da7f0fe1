#!/usr/bin/env python3
"""Reads an e-mail draft back with Python's own e-mail parser, as a mail program would, and prints
what it found as JSON: the decoded headers, the body and every attachment (name, type, bytes in
hex)."""
import email
import email.policy
import json
import sys

with open(sys.argv[1], "rb") as f:
    nachricht = email.message_from_binary_file(f, policy=email.policy.default)

teile = [t for t in nachricht.walk() if not t.is_multipart()]
text = teile[0]
print(json.dumps({
    "from": str(nachricht["From"] or ""),
    "to": str(nachricht["To"] or ""),
    "subject": str(nachricht["Subject"] or ""),
    "x_unsent": str(nachricht["X-Unsent"] or ""),
    "mime": nachricht.get_content_type(),
    "text_art": text.get_content_type(),
    "text": text.get_content(),
    "anhaenge": [{"name": t.get_filename(), "art": t.get_content_type(),
                  "inhalt": t.get_payload(decode=True).hex()} for t in teile[1:]],
    "defekte": [type(d).__name__ for t in nachricht.walk() for d in t.defects],
}, ensure_ascii=False))
