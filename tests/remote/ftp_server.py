#!/usr/bin/env python3
"""FTP servers on a free loopback port for the tests: pyftpdlib serving a
folder (optionally with a canned LIST reply, a SYST text, a masquerade
address or failing commands), or a scripted raw server that misbehaves
(silent, an endless greeting, a download that stalls). The port is written
to --port-file once the server listens; the server runs until killed."""
import argparse
import os
import socket
import sys
import threading
import time


def raw_server(mode, port_file):
    srv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    srv.bind(("127.0.0.1", 0))
    srv.listen(5)
    data = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    data.bind(("127.0.0.1", 0))
    data.listen(1)
    dport = data.getsockname()[1]

    def serve(conn):
        f = conn.makefile("rb")
        try:
            if mode == "silent":
                time.sleep(3600)
            if mode == "endless-greeting":
                while True:
                    conn.sendall(b"220-hello and hello again\r\n" * 100)
            conn.sendall(b"220 ready\r\n")
            for line in f:
                cmd = line.decode("latin-1").strip().split(" ")[0].upper()
                if cmd == "USER":
                    conn.sendall(b"331 password\r\n")
                elif cmd == "PASS":
                    conn.sendall(b"230 in\r\n")
                elif cmd == "SYST":
                    conn.sendall(b"215 UNIX Type: L8\r\n")
                elif cmd == "PWD":
                    conn.sendall(b'257 "/" is current\r\n')
                elif cmd == "TYPE":
                    conn.sendall(b"200 ok\r\n")
                elif cmd == "PASV":
                    conn.sendall(("227 Entering Passive Mode (127,0,0,1,%d,%d)\r\n" % (dport >> 8, dport & 255)).encode())
                elif cmd == "RETR":
                    d, _ = data.accept()
                    conn.sendall(b"150 Opening (100000 bytes)\r\n")
                    d.sendall(b"x" * 4000)
                    time.sleep(3600)  # the download stalls
                else:
                    conn.sendall(b"502 no\r\n")
        except OSError:
            pass

    with open(port_file + ".tmp", "w") as pf:
        pf.write(str(srv.getsockname()[1]))
    os.rename(port_file + ".tmp", port_file)
    while True:
        conn, _ = srv.accept()
        threading.Thread(target=serve, args=(conn,), daemon=True).start()


def pyftpd_server(args):
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler
    from pyftpdlib.servers import FTPServer
    import logging
    logging.basicConfig(level=logging.CRITICAL)

    class Handler(FTPHandler):
        def ftp_SYST(self, line):
            if args.syst:
                self.respond("215 " + args.syst)
            else:
                FTPHandler.ftp_SYST(self, line)

        def ftp_LIST(self, path):
            if args.fail_list:
                self.respond(args.fail_list)
                return
            if args.endless_list:
                class Endless:
                    def more(self):
                        return b"-rw-r--r-- 1 a b 1 Jan 1 2001 endless.txt\r\n" * 1000
                self.push_dtp_data(Endless(), isproducer=True, cmd="LIST")
                return
            if args.listing:
                with open(args.listing, "rb") as f:
                    self.push_dtp_data(f.read(), cmd="LIST")
                return
            return FTPHandler.ftp_LIST(self, path)

        def ftp_RETR(self, file):
            if args.fail_retr:
                self.respond(args.fail_retr)
                return
            return FTPHandler.ftp_RETR(self, file)

    auth = DummyAuthorizer()
    auth.add_user(args.user, args.password, args.root, perm="elradfmwMT")
    Handler.authorizer = auth
    Handler.banner = "kastrell test server"
    if args.masquerade:
        Handler.masquerade_address = args.masquerade
    server = FTPServer(("127.0.0.1", 0), Handler)
    with open(args.port_file + ".tmp", "w") as pf:
        pf.write(str(server.socket.getsockname()[1]))
    os.rename(args.port_file + ".tmp", args.port_file)
    server.serve_forever(handle_exit=False)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--port-file", required=True)
    p.add_argument("--raw", choices=["silent", "endless-greeting", "stall-retr"])
    p.add_argument("--root")
    p.add_argument("--user", default="joe")
    p.add_argument("--password", default="secret")
    p.add_argument("--syst")
    p.add_argument("--listing")
    p.add_argument("--masquerade")
    p.add_argument("--fail-list")
    p.add_argument("--fail-retr")
    p.add_argument("--endless-list", action="store_true")
    args = p.parse_args()
    if args.raw:
        raw_server(args.raw, args.port_file)
    else:
        pyftpd_server(args)


if __name__ == "__main__":
    sys.exit(main())
