#!/usr/bin/python3
"""A misbehaving SSH server on loopback for the transport's tests.

usage: ssh_server.py MODE HOSTKEY PASSWORD
Prints the port it listens on, serves one connection in MODE and ends.
Raw modes speak the plain-text start of the protocol by hand; the others
run paramiko's server, bent as the mode says. The server's own verdict (for
example the client's answers to its prompts) goes to standard error.
"""
import socket
import struct
import sys
import threading
import time

mode, hostkey_path, password = sys.argv[1], sys.argv[2], sys.argv[3]


def packet(payload, block=8):
    pad = 4
    while (5 + len(payload) + pad) % block:
        pad += 1
    return struct.pack(">IB", 1 + len(payload) + pad, pad) + payload + b"\0" * pad


def sstr(b):
    return struct.pack(">I", len(b)) + b


def kexinit(kex=b"curve25519-sha256", host=b"ssh-ed25519", cipher=b"aes128-ctr", mac=b"hmac-sha1", comp=b"none"):
    lists = [kex, host, cipher, cipher, mac, mac, comp, comp, b"", b""]
    return b"\x14" + b"c" * 16 + b"".join(sstr(x) for x in lists) + b"\0" + b"\0\0\0\0"


IDENT = b"SSH-2.0-MisbehavingServer\r\n"
RAW = {
    "stall": [IDENT],
    "disconnect": [IDENT, packet(b"\x01" + struct.pack(">I", 2) + sstr(b"go away") + sstr(b""))],
    "ignore10": [IDENT] + [packet(b"\x02" + sstr(b"x"))] * 10 + [packet(kexinit(kex=b"foo"))],
    "ignore11": [IDENT] + [packet(b"\x02" + sstr(b"x"))] * 11 + [packet(kexinit())],
    "length0": [IDENT, b"\0\0\0\0" + b"\x04" * 28],
    "oversize": [IDENT, struct.pack(">I", 34997) + b"\x04" + b"x" * 64],
    "unaligned": [IDENT, struct.pack(">I", 13) + b"\x04" + b"x" * 64],
    "preamble50": [b"hello\r\n" * 50 + IDENT + packet(kexinit(kex=b"foo"))],
    "preamble51": [b"hello\r\n" * 51 + IDENT],
    "longline": [b"x" * 256 + b"\r\n" + IDENT],
    "version1": [b"SSH-1.5-old\r\n"],
    # The identification and KEXINIT in one segment: the KEXINIT is not lost.
    "nomac": [IDENT + packet(kexinit(mac=b"hmac-md5"))],
    "nocompression": [IDENT + packet(kexinit(comp=b"zlib"))],
    "nohostkey": [IDENT + packet(kexinit(host=b"ecdsa-sha2-nistp256"))],
}


def serve_raw(conn):
    for piece in RAW[mode]:
        conn.sendall(piece)
    conn.settimeout(30)
    try:
        while conn.recv(65536):
            pass
    except OSError:
        pass


def serve_paramiko(conn):
    import paramiko
    from paramiko import primes

    if mode in ("f0", "f1", "fpm1"):
        from paramiko.kex_group1 import KexGroup1

        start = KexGroup1.start_kex

        def bent_start(self):
            start(self)
            self.f = {"f0": 0, "f1": 1, "fpm1": self.P - 1}[mode]

        KexGroup1.start_kex = bent_start
    if mode in ("gex4096", "gex1024"):
        get = primes.ModulusPack.get_modulus
        oakley2 = int(
            "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A08798E3404DD"
            "EF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406B7ED"
            "EE386BFB5A899FA5AE9F24117C4B1FE649286651ECE65381FFFFFFFFFFFFFFFF", 16)

        def bent_get(self, minimum, preferred, maximum):
            if mode == "gex1024":
                return 2, oakley2
            return get(self, 4096, 4096, 4096)

        primes.ModulusPack.get_modulus = bent_get

    bad_mac = {"on": False}
    if mode == "badmac":
        from paramiko import packet as packet_module

        compute = packet_module.compute_hmac

        def bent_hmac(key, message, digest_class):
            mac = compute(key, message, digest_class)
            return bytes([mac[0] ^ 1]) + mac[1:] if bad_mac["on"] else mac

        packet_module.compute_hmac = bent_hmac

    class Server(paramiko.ServerInterface):
        def get_allowed_auths(self, username):
            return "keyboard-interactive,password" if mode.startswith("kbd") else "password"

        def check_auth_password(self, username, given):
            if given != password:
                return paramiko.AUTH_FAILED
            print("auth password " + username, file=sys.stderr, flush=True)
            if mode == "badmac":
                bad_mac["on"] = True
            return paramiko.AUTH_SUCCESSFUL

        def check_auth_interactive(self, username, submethods):
            if not mode.startswith("kbd"):
                return paramiko.AUTH_FAILED
            count = {"kbd0": 0, "kbd1": 1, "kbd2": 2, "kbd17": 17}[mode]
            query = paramiko.InteractiveQuery("name", "instruction")
            for i in range(count):
                query.add_prompt("Prompt %d: " % i, False)
            return query

        def check_auth_interactive_response(self, responses):
            print("responses %d %s" % (len(responses), ",".join(
                "password" if r == password else repr(r) for r in responses)), file=sys.stderr, flush=True)
            if responses and responses[0] != password:
                return paramiko.AUTH_FAILED
            return paramiko.AUTH_SUCCESSFUL

        def check_channel_request(self, kind, chanid):
            return paramiko.OPEN_SUCCEEDED if kind == "session" else paramiko.OPEN_FAILED_ADMINISTRATIVELY_PROHIBITED

    if mode == "smallwindow":
        # Every 1 KiB of data in its own packet, and a window the client must
        # wait on many times.
        t = paramiko.Transport(conn, default_window_size=16384, default_max_packet_size=1024)
    else:
        t = paramiko.Transport(conn)
    key = paramiko.Ed25519Key.from_private_key_file(hostkey_path)
    t.add_server_key(key)
    options = t.get_security_options()
    if mode in ("f0", "f1", "fpm1"):
        options.kex = ["diffie-hellman-group14-sha256"]
    elif mode in ("gex4096", "gex1024"):
        options.kex = ["diffie-hellman-group-exchange-sha256"]
        t.load_server_moduli()
    if mode == "badmac":
        options.ciphers = ["aes128-ctr"]
        options.digests = ["hmac-sha2-256"]
    if mode == "rekey":
        t.packetizer.REKEY_BYTES = 32768
        t.packetizer.REKEY_PACKETS = 64
    t.set_subsystem_handler("sftp", paramiko.SFTPServer, paramiko.SFTPServerInterface)
    try:
        t.start_server(server=Server())
    except paramiko.SSHException:
        return  # the client gave up during the key exchange, as it should here
    channel = t.accept(30)
    if channel is not None and mode == "global":
        answer = t.global_request("kastrell-test@example.org", wait=True)
        print("global request answered " + ("success" if answer else "failure"), file=sys.stderr, flush=True)
    deadline = time.time() + 30
    while t.is_active() and time.time() < deadline:
        time.sleep(0.02)
    t.close()


def main():
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    print(listener.getsockname()[1], flush=True)
    conn, _ = listener.accept()
    if mode in RAW:
        serve_raw(conn)
    else:
        serve_paramiko(conn)
    conn.close()


if __name__ == "__main__":
    threading.excepthook = lambda args: None
    main()
