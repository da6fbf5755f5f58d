#pragma once
#include <QByteArray>
#include <QString>

// Salted PBKDF2-HMAC-SHA256 password hashes and random secrets.
// Stored form: "pbkdf2_sha256$<iterations>$<salt base64>$<hash base64>".
class PasswordHasher {
public:
    static constexpr int DEFAULT_ITERATIONS = 120000;
    static constexpr int SALT_BYTES = 16;
    static constexpr int KEY_BYTES = 32;

    static QByteArray pbkdf2_sha256(const QByteArray &password, const QByteArray &salt,
                                    int iterations, int key_len);
    static QString hash_password(const QString &password, int iterations = DEFAULT_ITERATIONS);
    static bool verify_password(const QString &password, const QString &stored);

    // Cryptographically random bytes from the system generator.
    static QByteArray random_bytes(int count);
    // 256 random bits, URL-safe base64 without padding.
    static QString new_token();
    // What the database keeps of a token: its SHA-256, hex.
    static QString token_digest(const QString &token);
    static bool constant_time_equal(const QByteArray &a, const QByteArray &b);
};
