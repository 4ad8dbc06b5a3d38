# An SMTP server on loopback for the mail tests, the demo and the benchmark:
# aiosmtpd with STARTTLS (when a certificate is given) and AUTH PLAIN/LOGIN
# offered only under TLS, writing each message into a Maildir and one line
# per message ("FROM <a> TO <b> <c>") into FOLDER/envelopes.log.
#   /usr/bin/python3 smtp_server.py --port P --maildir DIR [--cert C --key K]
#       [--user U --password-file F] [--uid N --gid N] [--route ADDRESS=DIR]...
# A message goes into the Maildir of each route whose address is one of its
# recipients (compared without regard to case), and into DIR when none is.
# The password is read from a file so that it shows in no process list.
import argparse
import asyncio
import mailbox
import os
import signal
import ssl
import threading

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

parser = argparse.ArgumentParser()
parser.add_argument("--port", type=int, required=True)
parser.add_argument("--maildir", required=True)
parser.add_argument("--cert")
parser.add_argument("--key")
parser.add_argument("--user")
parser.add_argument("--password-file")
parser.add_argument("--uid", type=int, default=-1)
parser.add_argument("--gid", type=int, default=-1)
parser.add_argument("--route", action="append", default=[])
args = parser.parse_args()
routes = {}
for route in args.route:
    address, _, folder = route.partition("=")
    routes[address.lower()] = folder

password = None
if args.password_file:
    with open(args.password_file, "rb") as f:
        password = f.read().strip()


class MaildirHandler:
    def __init__(self):
        self.lock = threading.Lock()

    def deliver(self, folder, content):
        key = mailbox.Maildir(folder, create=True).add(content)
        if args.uid >= 0:
            for sub in ("new", "cur"):
                path = os.path.join(folder, sub, key)
                if os.path.exists(path):
                    os.chown(path, args.uid, args.gid)

    async def handle_DATA(self, server, session, envelope):
        # Maildir files keep LF line ends; the POP3 server adds the CRs.
        content = envelope.original_content or envelope.content
        if isinstance(content, str):
            content = content.encode("utf-8", "surrogateescape")
        content = content.replace(b"\r\n", b"\n")
        folders = []
        for recipient in envelope.rcpt_tos:
            folder = routes.get(recipient.lower())
            if folder and folder not in folders:
                folders.append(folder)
        with self.lock:
            for folder in folders or [args.maildir]:
                self.deliver(folder, content)
            with open(os.path.join(os.path.dirname(os.path.abspath(args.maildir)), "envelopes.log"), "a") as log:
                log.write("FROM <%s> TO %s\n" % (envelope.mail_from, " ".join("<%s>" % r for r in envelope.rcpt_tos)))
        return "250 Message accepted for delivery"


def authenticate(server, session, envelope, mechanism, auth_data):
    if not isinstance(auth_data, LoginPassword) or password is None:
        return AuthResult(success=False, handled=False)
    ok = auth_data.login.decode("utf-8", "replace") == args.user and auth_data.password == password
    return AuthResult(success=ok, handled=False)


context = None
if args.cert:
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(args.cert, args.key)

kwargs = dict(hostname="127.0.0.1", port=args.port, tls_context=context, auth_require_tls=True,
              data_size_limit=200 * 1024 * 1024)
if password is not None:
    kwargs["authenticator"] = authenticate
controller = Controller(MaildirHandler(), **kwargs)
controller.start()
print("listening on 127.0.0.1:%d" % args.port, flush=True)
stop = threading.Event()
signal.signal(signal.SIGTERM, lambda *a: stop.set())
signal.signal(signal.SIGINT, lambda *a: stop.set())
stop.wait()
controller.stop()
