#pragma once

#include <string>

#include "dac/tls_settings.h"

namespace ferrox {

/// What a look at a server before logging on found.
struct TTlsProbeResult {
  /// The server's greeting announces TLS.
  bool OffersTls = false;
  /// SHA-1 fingerprint (hex) of the certificate that passed the checks; empty when no TLS
  /// handshake was made.
  std::string Fingerprint;
};

/// Opens a TCP connection of its own to the server, reads its greeting and, when the settings
/// verify the certificate, makes the TLS handshake and checks the certificate against the CA
/// file and, with VERIFY_IDENTITY, against hostName (the name the server is known by, which is
/// not the address connected to when a tunnel carries the session). Sends no credentials: it
/// lets a logon refuse a server before anything secret leaves. Throws Error saying what failed
/// (no answer, no TLS offered, an untrusted certificate, a certificate for another name).
TTlsProbeResult ProbeServerTls(const std::string& host, int port, const std::string& hostName,
                               const TTlsSettings& settings, int timeoutSeconds);

}  // namespace ferrox
