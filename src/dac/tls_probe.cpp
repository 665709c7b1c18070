/*
 * Opens a plain TCP connection to a server speaking the MySQL protocol and reads its greeting to
 * learn whether it offers TLS. When the settings ask for certificate verification, it sends an SSL
 * request on the same socket and does an OpenSSL handshake, returning the SHA-1 fingerprint of the
 * server's certificate. The order is fixed: greeting, then SSL request, then handshake. The probe
 * never authenticates, and the socket is closed when ProbeServerTls returns or throws. Failures
 * are thrown as Error with a readable message.
 */
#include "dac/tls_probe.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/error.h"

namespace ferrox {
namespace {

// Client capability bits sent in the SSL request; kClientSsl is also the bit looked for in the
// server's greeting.
constexpr uint32_t kClientLongPassword = 0x1;
constexpr uint32_t kClientProtocol41 = 0x200;
constexpr uint32_t kClientSsl = 0x800;
constexpr uint32_t kClientSecureConnection = 0x8000;
constexpr uint8_t kUtf8mb4GeneralCi = 45;

/// A socket closed when it goes out of scope.
class TSocket {
 public:
  // Takes ownership of fd; a negative fd from a failed socket call is held but never closed.
  explicit TSocket(int fd) : fd_(fd) {}
  ~TSocket() {
    if (fd_ >= 0) ::close(fd_);
  }
  TSocket(const TSocket&) = delete;
  TSocket& operator=(const TSocket&) = delete;
  int Fd() const { return fd_; }

 private:
  int fd_;
};

// Tries each resolved IPv4 or IPv6 address in order and returns the first socket that connects;
// each failed attempt's socket closes when its TSocket is replaced.
std::unique_ptr<TSocket> ConnectTcp(const std::string& host, int port, int timeoutSeconds) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || !found) {
    throw Error("the host name " + host + " can not be resolved");
  }
  // Frees the address list on every exit, including the throw after the loop.
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, &::freeaddrinfo);
  // The time-outs bound every later send and receive too, so a silent server makes recv fail
  // instead of blocking.
  timeval timeout{timeoutSeconds, 0};
  for (addrinfo* address = found; address; address = address->ai_next) {
    auto socket = std::make_unique<TSocket>(
        ::socket(address->ai_family, address->ai_socktype, address->ai_protocol));
    if (socket->Fd() < 0) continue;
    // Linux applies the send time-out to connect as well.
    ::setsockopt(socket->Fd(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    ::setsockopt(socket->Fd(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    if (::connect(socket->Fd(), address->ai_addr, address->ai_addrlen) == 0) return socket;
  }
  throw Error("no connection to " + host + ":" + service);
}

// recv may return fewer bytes than asked, so it loops; zero (peer closed) or an error, a time-out
// included, throws.
void ReadExactly(int fd, uint8_t* buffer, size_t length) {
  while (length > 0) {
    const ssize_t got = ::recv(fd, buffer, length, 0);
    if (got <= 0) throw Error("the server closed the connection or did not answer");
    buffer += got;
    length -= static_cast<size_t>(got);
  }
}

/// One protocol packet's payload.
std::vector<uint8_t> ReadPacket(int fd) {
  // The header holds a 3-byte little-endian payload length, then a sequence number that is
  // ignored; bytes 4A 00 00 01 give a 74-byte payload.
  std::array<uint8_t, 4> header{};
  ReadExactly(fd, header.data(), header.size());
  const size_t length = header[0] | (header[1] << 8) | (header[2] << 16);
  std::vector<uint8_t> payload(length);
  ReadExactly(fd, payload.data(), length);
  return payload;
}

/// The capability flags of the server's greeting (protocol 10).
uint32_t GreetingCapabilities(const std::vector<uint8_t>& greeting) {
  // An error packet holds its code in bytes 1-2; when byte 3 is '#', a five-character SQL state
  // follows, so the message starts at 9, otherwise at 3.
  if (!greeting.empty() && greeting[0] == 0xff) {
    const size_t textStart = greeting.size() > 9 && greeting[3] == '#' ? 9 : 3;
    const std::string text(greeting.begin() + std::min(textStart, greeting.size()), greeting.end());
    throw Error("the server refused the connection: " + text);
  }
  if (greeting.empty() || greeting[0] != 10) throw Error("the server's greeting is not MySQL's");
  // Skips the NUL-terminated version, thread id, scramble part and filler to the low 16 capability
  // bits, read little-endian; bytes FF F7 give 0xF7FF, which holds the SSL bit 0x800.
  size_t at = 1;
  while (at < greeting.size() && greeting[at] != 0) ++at;  // server version
  at += 1 + 4 + 8 + 1;                                     // NUL, thread id, scramble, filler
  if (at + 2 > greeting.size()) throw Error("the server's greeting is cut short");
  return greeting[at] | (greeting[at + 1] << 8);
}

void SendSslRequest(int fd) {
  // The 32-byte payload holds capability flags (4 bytes), max packet size (4) and character set
  // (1), followed by zeros; sequence number 1 answers the greeting.
  std::array<uint8_t, 4 + 32> packet{};
  packet[0] = 32;  // payload length
  packet[3] = 1;   // sequence number
  const uint32_t flags =
      kClientLongPassword | kClientProtocol41 | kClientSsl | kClientSecureConnection;
  for (int i = 0; i < 4; ++i) packet[4 + i] = static_cast<uint8_t>(flags >> (8 * i));
  // Bytes 00 00 00 01 read little-endian give 0x01000000, which is 16777216.
  packet[8 + 2] = 0x00;  // max packet 16 MiB
  packet[8 + 3] = 0x01;
  packet[12] = kUtf8mb4GeneralCi;
  // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; a short send counts as failure.
  if (::send(fd, packet.data(), packet.size(), MSG_NOSIGNAL) !=
      static_cast<ssize_t>(packet.size())) {
    throw Error("the server did not take the TLS request");
  }
}

// Empties OpenSSL's error queue while joining its messages, so a later call reports only newer
// errors.
std::string OpenSslErrors() {
  std::string text;
  while (const unsigned long code = ERR_get_error()) {
    char buffer[256];
    ERR_error_string_n(code, buffer, sizeof buffer);
    if (!text.empty()) text += "; ";
    text += buffer;
  }
  return text.empty() ? "no detail from the TLS library" : text;
}

bool IsIpAddress(const std::string& host) {
  // in6_addr is big enough for the result of either address family.
  in6_addr address{};
  return ::inet_pton(AF_INET, host.c_str(), &address) == 1 ||
         ::inet_pton(AF_INET6, host.c_str(), &address) == 1;
}

// SHA-1 digest of the certificate as uppercase hex without separators, 40 characters.
std::string HexFingerprint(X509* certificate) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned length = 0;
  if (X509_digest(certificate, EVP_sha1(), digest.data(), &length) != 1) {
    throw Error("the server's certificate can not be read: " + OpenSslErrors());
  }
  std::string hex;
  for (unsigned i = 0; i < length; ++i) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02X", digest[i]);
    hex += pair;
  }
  return hex;
}

// Host or IP mismatches name the host; any other verify result names the CA file and OpenSSL's
// reason.
std::string VerifyFailure(long result, const std::string& hostName, const std::string& caFile) {
  if (result == X509_V_ERR_HOSTNAME_MISMATCH || result == X509_V_ERR_IP_ADDRESS_MISMATCH) {
    return "the server's certificate does not name " + hostName + " (host-name mismatch)";
  }
  return "the server's certificate is not trusted by the CA file \"" + caFile +
         "\": " + X509_verify_cert_error_string(result);
}

/// The TLS handshake on the probe's socket with the certificate checks of the settings.
std::string HandshakeFingerprint(int fd, const std::string& hostName,
                                 const TTlsSettings& settings) {
  std::unique_ptr<SSL_CTX, decltype(&::SSL_CTX_free)> context(SSL_CTX_new(TLS_client_method()),
                                                              &::SSL_CTX_free);
  if (!context) throw Error("TLS can not be set up: " + OpenSslErrors());
  // Only the given CA file is trusted; with SSL_VERIFY_PEER, a chain that does not lead to it
  // fails the handshake.
  if (SSL_CTX_load_verify_locations(context.get(), settings.CaFile.c_str(), nullptr) != 1) {
    throw Error("the CA file \"" + settings.CaFile + "\" can not be loaded: " + OpenSslErrors());
  }
  if (!settings.Cipher.empty() &&
      SSL_CTX_set_cipher_list(context.get(), settings.Cipher.c_str()) != 1) {
    throw Error("the TLS cipher list \"" + settings.Cipher + "\" names no usable cipher");
  }
  SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, nullptr);
  std::unique_ptr<SSL, decltype(&::SSL_free)> ssl(SSL_new(context.get()), &::SSL_free);
  if (!ssl) throw Error("TLS can not be set up: " + OpenSslErrors());
  // Only VerifyIdentity checks the name; other verifying modes check the chain alone. An IP
  // literal is matched as an address and gets no SNI, since SNI carries only DNS names.
  if (settings.Mode == TSslMode::VerifyIdentity) {
    X509_VERIFY_PARAM* checks = SSL_get0_param(ssl.get());
    const int named = IsIpAddress(hostName)
                          ? X509_VERIFY_PARAM_set1_ip_asc(checks, hostName.c_str())
                          : X509_VERIFY_PARAM_set1_host(checks, hostName.c_str(), 0);
    if (named != 1) throw Error("the host name " + hostName + " can not be checked");
    if (!IsIpAddress(hostName)) SSL_set_tlsext_host_name(ssl.get(), hostName.c_str());
  }
  SSL_set_fd(ssl.get(), fd);
  // A failed handshake with a verify result other than OK is reported as a certificate problem;
  // otherwise the queued OpenSSL errors explain it.
  if (SSL_connect(ssl.get()) != 1) {
    const long result = SSL_get_verify_result(ssl.get());
    if (result != X509_V_OK) throw Error(VerifyFailure(result, hostName, settings.CaFile));
    throw Error("the TLS handshake failed: " + OpenSslErrors());
  }
  std::unique_ptr<X509, decltype(&::X509_free)> certificate(SSL_get1_peer_certificate(ssl.get()),
                                                            &::X509_free);
  if (!certificate) throw Error("the server showed no certificate");
  std::string fingerprint = HexFingerprint(certificate.get());
  // Sends close_notify without waiting for the server's answer; the socket itself closes in
  // ProbeServerTls.
  SSL_shutdown(ssl.get());
  return fingerprint;
}

}  // namespace

TTlsProbeResult ProbeServerTls(const std::string& host, int port, const std::string& hostName,
                               const TTlsSettings& settings, int timeoutSeconds) {
  // A time-out below one second is raised to one, since a zero timeval would mean no time-out.
  const auto socket = ConnectTcp(host, port, std::max(1, timeoutSeconds));
  TTlsProbeResult result;
  result.OffersTls = (GreetingCapabilities(ReadPacket(socket->Fd())) & kClientSsl) != 0;
  // Without TLS on offer, or when the settings verify no certificate, nothing more is sent and
  // Fingerprint stays as constructed.
  if (!result.OffersTls || !settings.VerifiesCertificate()) return result;
  SendSslRequest(socket->Fd());
  result.Fingerprint = HandshakeFingerprint(socket->Fd(), hostName, settings);
  return result;
}

}  // namespace ferrox
