// The stored achievements login: the service's access token enciphered
// with a key built from this machine's identifier and the user name, so
// that the configuration file copied elsewhere or read under another name
// does not give it away. The stored text is the Base64 of a 16-byte
// initialisation vector followed by the enciphered token (as many bytes as
// the token). The machine identifier can be read by anyone on the machine:
// this keeps the token from a glance, not from a local reader, which is
// why the configuration file is private to the user as well.
//
// The key and the token are secrets: nothing here logs or shows them.
#pragma once
#include <QByteArray>
#include <array>
#include <cstdint>
#include <string>

using ApiTokenKey = std::array<uint8_t, 32>;

// The key for a user on this machine; and for a given machine identifier.
// Every failure to read the identifier leaves it empty.
ApiTokenKey deriveApiTokenKey(const std::string &userName);
ApiTokenKey deriveApiTokenKey(const QByteArray &machineId, const std::string &userName);

// Empty for an empty user name or token.
std::string encryptApiToken(const std::string &userName, const std::string &token);
// Empty for an empty user name or stored text and for one of 16 decoded
// bytes or fewer; a text made with another key gives a wrong token.
std::string decryptApiToken(const std::string &userName, const std::string &stored);

// The same with the key and the initialisation vector given.
std::string encryptApiToken(const ApiTokenKey &key, const std::array<uint8_t, 16> &iv, const std::string &token);
std::string decryptApiToken(const ApiTokenKey &key, const std::string &stored);
