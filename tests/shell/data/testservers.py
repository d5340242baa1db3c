#!/usr/bin/python3
"""Local servers for the mail and upload tests, on 127.0.0.1 at a free port.

    testservers.py smtp OUT [starttls|plain]   aiosmtpd; AUTH user/secret
    testservers.py smtp OUT stall              answers as a plain SMTP server until the end of
                                               the mail's data (OUT/data.txt), then "250-" once a
                                               second without end; while OUT/greeting exists, a
                                               new connection's greeting is "220-" lines, one a
                                               second, without end
    testservers.py smtp OUT slowdata           a plain SMTP server slow to accept DATA: on the
                                               command it makes OUT/data-command and answers
                                               "354" only once OUT/accept exists; every line of
                                               data it then gets goes to OUT/body.txt, and the
                                               end of the data (".") to OUT/data.txt
    testservers.py ftp OUT [tls]               pyftpdlib; user/secret and anonymous, root OUT/root;
                                               tls: AUTH TLS required (OUT/cert.pem)
    testservers.py http OUT [STATUS]           http.server answering POST with STATUS
    testservers.py http OUT slow               answering POST with 200 and a body of 64 KB
                                               at 2 bytes a second
    testservers.py https OUT [STATUS]          the same over TLS (OUT/cert.pem)

The FTP server writes every command line it gets to OUT/commands.txt; the
HTTP servers write a line for every connection to OUT/connections.txt.

Prints "PORT n" once listening, records what it receives in OUT, and stops
when its standard input closes.
"""
import json
import os
import socket
import ssl
import subprocess
import sys
import threading
import warnings


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for_stdin_close():
    sys.stdin.read()


def make_certificate(out):
    cert, key = os.path.join(out, "cert.pem"), os.path.join(out, "key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                    "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return cert, key


def smtp(out, mode):
    import logging
    logging.getLogger("mail.log").setLevel(logging.CRITICAL)
    warnings.filterwarnings("ignore")
    from aiosmtpd.controller import Controller
    from aiosmtpd.smtp import AuthResult, LoginPassword

    count = [0]

    class Handler:
        async def handle_DATA(self, server, session, envelope):
            count[0] += 1
            with open(os.path.join(out, "mail-%d.json" % count[0]), "w") as f:
                json.dump({"from": envelope.mail_from, "to": envelope.rcpt_tos,
                           "login": session.authenticated, "tls": session.ssl is not None,
                           "content": envelope.original_content.decode("utf-8", "replace")}, f)
            return "250 OK"

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = isinstance(auth_data, LoginPassword) and auth_data.login == b"user" and auth_data.password == b"secret"
        return AuthResult(success=ok)

    parameters = {"authenticator": authenticator}
    if mode == "starttls":
        cert, key = make_certificate(out)
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(cert, key)
        parameters.update(tls_context=context, auth_require_tls=True)
    else:
        parameters.update(auth_require_tls=False)
    port = free_port()
    controller = Controller(Handler(), hostname="127.0.0.1", port=port, **parameters)
    controller.start()
    print("PORT", port, flush=True)
    wait_for_stdin_close()
    controller.stop()


def smtp_stalling(out, mode):
    import time

    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(5)

    def endless(conn, line):
        while True:
            conn.sendall(line)
            time.sleep(1)

    def serve(conn):
        try:
            if os.path.exists(os.path.join(out, "greeting")):
                endless(conn, b"220-still starting\r\n")
            reader = conn.makefile("rb")
            conn.sendall(b"220 127.0.0.1 ESMTP\r\n")
            while True:
                line = reader.readline()
                if not line:
                    return
                command = line[:4].upper()
                if command == b"DATA":
                    if mode == "slowdata":
                        open(os.path.join(out, "data-command"), "w").close()
                        while not os.path.exists(os.path.join(out, "accept")):
                            time.sleep(0.05)
                    conn.sendall(b"354 End data with <CR><LF>.<CR><LF>\r\n")
                    data = b""
                    while True:
                        line = reader.readline()
                        if not line:
                            return
                        if line == b".\r\n":
                            break
                        data += line
                        if mode == "slowdata":
                            with open(os.path.join(out, "body.txt"), "ab") as f:
                                f.write(line)
                    with open(os.path.join(out, "data.txt"), "wb") as f:
                        f.write(data)
                    if mode == "slowdata":
                        conn.sendall(b"250 OK\r\n")
                        continue
                    endless(conn, b"250-still working\r\n")
                elif command == b"QUIT":
                    conn.sendall(b"221 Bye\r\n")
                    return
                else:
                    conn.sendall(b"250 OK\r\n")
        except OSError:
            pass
        finally:
            conn.close()

    def accept():
        while True:
            try:
                conn, _ = listener.accept()
            except OSError:
                return
            threading.Thread(target=serve, args=(conn,), daemon=True).start()

    print("PORT", listener.getsockname()[1], flush=True)
    threading.Thread(target=accept, daemon=True).start()
    wait_for_stdin_close()
    listener.close()


def ftp(out, mode):
    import logging
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler, TLS_DTPHandler, TLS_FTPHandler
    from pyftpdlib.servers import FTPServer

    logging.basicConfig(level=logging.ERROR)
    warnings.filterwarnings("ignore")
    root = os.path.join(out, "root")
    os.makedirs(os.path.join(root, "site", "pages"), exist_ok=True)
    authorizer = DummyAuthorizer()
    authorizer.add_user("user", "secret", root, perm="elradfmw")
    authorizer.add_anonymous(root, perm="elradfmw")
    base = TLS_FTPHandler if mode == "tls" else FTPHandler
    log = os.path.join(out, "commands.txt")

    class Handler(base):
        def pre_process_command(self, line, cmd, arg):
            with open(log, "a") as f:
                f.write(line + "\n")
            return super().pre_process_command(line, cmd, arg)

    if mode == "tls":
        from OpenSSL import SSL
        cert, key = make_certificate(out)
        context = SSL.Context(SSL.TLS_SERVER_METHOD)
        context.use_certificate_chain_file(cert)
        context.use_privatekey_file(key)
        # The data connections resume the control connection's session.
        context.set_session_id(b"testservers")
        Handler.ssl_context = context

        class Data(TLS_DTPHandler):
            # libcurl starts a data connection's TLS handshake before it
            # sends STOR; the handler would take that for a disconnect.
            def readable(self):
                if self._ssl_accepting:
                    return True
                if not self.receive and not self._initialized:
                    return False
                return super().readable()

        Handler.dtp_handler = Data
        Handler.tls_control_required = True
        Handler.tls_data_required = True
    Handler.authorizer = authorizer
    server = FTPServer(("127.0.0.1", 0), Handler)
    print("PORT", server.socket.getsockname()[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    wait_for_stdin_close()
    server.close_all()


def http(out, status, tls, slow=False):
    import time
    from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

    count = [0]

    class Handler(BaseHTTPRequestHandler):
        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length)
            count[0] += 1
            with open(os.path.join(out, "post-%d.bin" % count[0]), "wb") as f:
                f.write(body)
            with open(os.path.join(out, "post-%d.json" % count[0]), "w") as f:
                json.dump({"path": self.path, "version": self.request_version, "tls": tls,
                           "authorization": self.headers.get("Authorization", "")}, f)
            self.send_response(status)
            if not slow:
                self.end_headers()
                self.wfile.write(b"answer")
                return
            self.send_header("Content-Length", str(64 * 1024))
            self.end_headers()
            try:
                for _ in range(32 * 1024):
                    self.wfile.write(b"..")
                    self.wfile.flush()
                    time.sleep(1)
            except OSError:
                pass

        def log_message(self, *args):
            pass

    class Server(ThreadingHTTPServer):
        daemon_threads = True

        def verify_request(self, request, client_address):
            with open(os.path.join(out, "connections.txt"), "a") as f:
                f.write("%s:%d\n" % client_address)
            return True

    server = Server(("127.0.0.1", 0), Handler)
    if tls:
        cert, key = make_certificate(out)
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(cert, key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print("PORT", server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    wait_for_stdin_close()
    server.shutdown()


if __name__ == "__main__":
    kind, out = sys.argv[1], sys.argv[2]
    extra = sys.argv[3] if len(sys.argv) > 3 else ""
    if kind == "smtp" and extra in ("stall", "slowdata"):
        smtp_stalling(out, extra)
    elif kind == "smtp":
        smtp(out, extra or "plain")
    elif kind == "ftp":
        ftp(out, extra)
    elif extra == "slow":
        http(out, 200, kind == "https", slow=True)
    else:
        http(out, int(extra or "200"), kind == "https")
