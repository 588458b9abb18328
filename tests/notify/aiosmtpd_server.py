#!/usr/bin/python3
"""A real SMTP server for the mail-client tests: aiosmtpd on 127.0.0.1 on a free port below 32768.

Prints the port on its first line, then writes one JSON line per received message to the file
given with --out: its envelope (with the MAIL FROM parameters), the log-on, its bytes as received,
its Content-Transfer-Encoding, its body as a mail reader decodes it (transfer encoding and
charset undone) and its Subject as a mail reader reads it (unfolded, encoded-words decoded). AUTH
LOGIN is accepted for the one user and password given. With --cert and --key it offers STARTTLS and
accepts AUTH only on the encrypted connection.

--line-limit N     a line of a message's text, its CR LF included, is at most N octets (1000, as
                   the mail standard allows; aiosmtpd's own default is a little more); a longer one
                   is answered "500 Line too long" at the end of the text and the message is lost

Limits of real relays, for the tests of a connection that carries several messages:
--limit N          a connection takes N messages; the next MAIL FROM gets --limit-reply (when
                   not empty) and the server closes the connection
--drop-after N     the server closes a connection right after it took its Nth message
--stall-data BYTES the first message's text: after BYTES of it the server reads nothing more

Failures of real servers, for the tests of a message that is not sent:
--no-greeting      a connection is taken and never greeted
--drop-at VERB     the server closes the connection when the command VERB (MAIL, RCPT, DATA) comes
--refuse-rcpt ADDR RCPT TO of that address is refused with 550
--refuse-data TEXT the reply to the end of every message's text (a refusal); nothing is received
--stall-reply N    the first N messages: their whole text is taken and the end of it never answered
                   (the connection stays open and silent, with no time limit, until the client goes);
                   they are not recorded. Later messages, over new connections or after the client
                   went away, are answered and recorded as usual

It ends when its standard input closes.
"""
import argparse
import asyncio
import base64
import email
import email.parser
import email.policy
import json
import logging
import random
import socket
import ssl
import sys
import warnings

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class Relay(SMTP):
    """aiosmtpd with the limits of the command line; counts the messages of its connection."""

    def __init__(self, handler, limits, **kwargs):
        if limits.line_limit:
            # Read by aiosmtpd's constructor for its stream reader and its check of every line.
            self.line_length_limit = limits.line_limit
        super().__init__(handler, **kwargs)
        self.limits = limits
        self.taken = 0
        self.greeted = False

    async def push(self, status):
        if self.limits.no_greeting and not self.greeted:
            self.greeted = True
            # The greeting never comes: the connection stays open and silent.
            await asyncio.Event().wait()
        await super().push(status)

    def dropped_at(self, verb):
        if self.limits.drop_at != verb:
            return False
        self.transport.close()
        return True

    async def smtp_RCPT(self, arg):
        if self.dropped_at("RCPT"):
            return
        await super().smtp_RCPT(arg)

    async def smtp_MAIL(self, arg):
        if self.dropped_at("MAIL"):
            return
        limit = self.limits.limit
        if limit and self.taken >= limit:
            if self.limits.limit_reply:
                await self.push(self.limits.limit_reply)
            self.transport.close()
            return
        await super().smtp_MAIL(arg)

    async def smtp_DATA(self, arg):
        if self.dropped_at("DATA"):
            return
        if self.limits.stall_data and not self.limits.stalled and self.envelope.rcpt_tos:
            self.limits.stalled = True
            await self.push("354 End data with <CR><LF>.<CR><LF>")
            await self._reader.readexactly(self.limits.stall_data)
            # Reads nothing more: the client's text piles up in the buffers until its end.
            self.transport.pause_reading()
            await asyncio.Event().wait()
        await super().smtp_DATA(arg)
        if self.limits.drop_after and self.taken >= self.limits.drop_after and self.transport:
            # The reply to the text went out; the connection ends after it.
            self.transport.close()


def decoded(content):
    """The transfer encoding, the body text and the subject of a message, as a mail reader decodes
    them."""
    message = email.message_from_bytes(content)
    body = message.get_payload(decode=True) or b""
    # The headers alone, read again as a mail reader of today reads them: the body is not parsed
    # twice (a storm of tens of thousands of messages waits for this server).
    headers = email.parser.BytesParser(policy=email.policy.default).parsebytes(content, headersonly=True)
    subject = headers["Subject"]
    return {
        "transfer_encoding": message.get("Content-Transfer-Encoding", ""),
        "text": body.decode(message.get_content_charset() or "ascii", "replace"),
        "subject": str(subject) if subject is not None else "",
    }


class Recorder:
    def __init__(self, out, refuse_rcpt, refuse_data):
        self.out = out
        self.refuse_rcpt = refuse_rcpt
        self.refuse_data = refuse_data

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address == self.refuse_rcpt:
            return "550 5.1.1 <%s>: Recipient address rejected" % address
        envelope.rcpt_tos.append(address)
        envelope.rcpt_options.extend(rcpt_options)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        limits = server.limits
        if limits.held < limits.stall_reply:
            limits.held += 1
            # aiosmtpd would close a connection silent for 5 minutes: this one waits for the client.
            server._timeout_handle.cancel()
            await asyncio.Event().wait()
        if self.refuse_data:
            return self.refuse_data
        record = {
            "helo": session.host_name,
            "tls": session.ssl is not None,
            "authenticated": bool(session.authenticated),
            "login": (session.auth_data.login.decode("utf-8", "replace")
                      if isinstance(session.auth_data, LoginPassword) else None),
            "mail_from": envelope.mail_from,
            "mail_options": envelope.mail_options,
            "rcpt_tos": envelope.rcpt_tos,
            "content": base64.b64encode(envelope.original_content).decode("ascii"),
        }
        record.update(decoded(envelope.original_content))
        with open(self.out, "a", encoding="utf-8") as f:
            f.write(json.dumps(record) + "\n")
        server.taken += 1
        return "250 2.0.0 Ok: queued"


def main():
    warnings.simplefilter("ignore")
    logging.getLogger("mail.log").setLevel(logging.ERROR)
    p = argparse.ArgumentParser()
    p.add_argument("--out", required=True)
    p.add_argument("--user", required=True)
    p.add_argument("--password", required=True)
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--line-limit", type=int, default=0)
    p.add_argument("--limit", type=int, default=0)
    p.add_argument("--limit-reply", default="")
    p.add_argument("--drop-after", type=int, default=0)
    p.add_argument("--stall-data", type=int, default=0)
    p.add_argument("--no-greeting", action="store_true")
    p.add_argument("--drop-at", default="")
    p.add_argument("--refuse-rcpt", default="")
    p.add_argument("--refuse-data", default="")
    p.add_argument("--stall-reply", type=int, default=0)
    a = p.parse_args()
    a.stalled = False
    a.held = 0  # messages whose answer was held (--stall-reply)

    tls = None
    if a.cert:
        tls = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        tls.load_cert_chain(a.cert, a.key)

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = (mechanism == "LOGIN" and isinstance(auth_data, LoginPassword)
              and auth_data.login == a.user.encode() and auth_data.password == a.password.encode())
        return AuthResult(success=ok, handled=False, auth_data=auth_data if ok else None)

    handler = Recorder(a.out, a.refuse_rcpt, a.refuse_data)

    def factory():
        return Relay(handler, a, hostname="aiosmtpd.test", authenticator=authenticator,
                     auth_require_tls=tls is not None, tls_context=tls)

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    # A free port below 32768: the program's port numbers are 16-bit signed.
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    port = random.randint(20000, 32000)
    for _ in range(1000):
        try:
            sock.bind(("127.0.0.1", port))
            break
        except OSError:
            port = 20000 if port >= 32767 else port + 1
    else:
        sys.exit("no free port")
    sock.listen(8)
    server = loop.run_until_complete(loop.create_server(factory, sock=sock))
    print(sock.getsockname()[1], flush=True)

    def stdin_closed():
        if not sys.stdin.buffer.read1(4096):
            loop.stop()

    loop.add_reader(sys.stdin.fileno(), stdin_closed)
    try:
        loop.run_forever()
    finally:
        server.close()


if __name__ == "__main__":
    main()
