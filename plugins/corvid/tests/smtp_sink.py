"""An SMTP server for the mail tests, and a reader of what it received.

  smtp_sink.py serve PORT DIR   receives on 127.0.0.1:PORT; message N goes to DIR/N.eml, its
                                envelope (sender, then one recipient a line) to DIR/N.env;
                                serves until its standard input closes
  smtp_sink.py parse FILE       prints the message as the email package reads it: a line per
                                header asked for, then a line per leaf part (type, charset,
                                file name, decoded bytes in hex)
"""
import os
import sys


def serve(port, folder):
    from aiosmtpd.controller import Controller

    class Keep:
        count = 0

        async def handle_DATA(self, server, session, envelope):
            Keep.count += 1
            base = os.path.join(folder, str(Keep.count))
            with open(base + ".eml.part", "wb") as f:
                f.write(envelope.original_content or envelope.content)
            os.rename(base + ".eml.part", base + ".eml")
            with open(base + ".env", "w") as f:
                f.write("\n".join([envelope.mail_from] + list(envelope.rcpt_tos)) + "\n")
            return "250 OK"

    controller = Controller(Keep(), hostname="127.0.0.1", port=port)
    controller.start()
    print("ready", flush=True)
    sys.stdin.read()
    controller.stop()


def parse(path):
    import email
    from email import policy

    with open(path, "rb") as f:
        message = email.message_from_binary_file(f, policy=policy.default)
    for name in ("From", "To", "Cc", "Bcc", "Subject", "X-Note"):
        for value in message.get_all(name, []):
            print("header %s: %s" % (name, value))
    print("date %s" % ("yes" if message["Date"] else "no"))
    print("defects %d" % len(message.defects))
    for part in message.walk():
        if part.is_multipart():
            continue
        payload = part.get_payload(decode=True) or b""
        print("part %s %s %s %s" % (part.get_content_type(), part.get_content_charset() or "-",
                                    part.get_filename() or "-", payload.hex() or "-"))


if __name__ == "__main__":
    if sys.argv[1] == "serve":
        serve(int(sys.argv[2]), sys.argv[3])
    else:
        parse(sys.argv[2])
