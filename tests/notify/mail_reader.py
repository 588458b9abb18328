#!/usr/bin/python3
"""Reads a message from standard input as mail readers do and prints its Subject and its sender
as JSON, decoded two independent ways by Python's email package:

subject        the Subject as the current policy (email.policy.default) reads it
subject_words  the unfolded Subject through decode_header and make_header (encoded-words decoded,
               the whitespace between two adjacent ones dropped)
from_name      the sender's name and address: the unfolded From through decode_header and
from_address   make_header, then parseaddr
"""
import email
import email.policy
import email.utils
import json
import re
import sys
from email.header import decode_header, make_header


def unfolded(value):
    return re.sub(r"\r?\n(?=[ \t])", "", value or "")


def main():
    raw = sys.stdin.buffer.read()
    current = email.message_from_bytes(raw, policy=email.policy.default)
    legacy = email.message_from_bytes(raw)  # the values as written, folds included
    name, address = email.utils.parseaddr(str(make_header(decode_header(unfolded(legacy["From"])))))
    json.dump({
        "subject": str(current["Subject"]),
        "subject_words": str(make_header(decode_header(unfolded(legacy["Subject"])))),
        "from_name": name,
        "from_address": address,
    }, sys.stdout)


if __name__ == "__main__":
    main()
