/*
 * Derives, stores and checks salted password hashes, and makes random tokens with their digests.
 * hash_password and verify_password both go through pbkdf2_sha256, and the stored string carries
 * the salt and iteration count needed to repeat the work. The functions keep no state between
 * calls, so a worker thread can run them.
 */
#include "password_hasher.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QStringList>
#include <QtEndian>

// Each pass of the outer loop adds one 32-byte block: a key_len of 32 takes one pass, while 40
// takes two (64 bytes) and is cut back at the end.
QByteArray PasswordHasher::pbkdf2_sha256(const QByteArray &password, const QByteArray &salt,
                                         int iterations, int key_len)
{
    if (iterations < 1 || key_len < 1)
        return {};
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    QByteArray out;
    out.reserve(key_len + 32);
    for (quint32 block = 1; out.size() < key_len; ++block) {
        char index[4];
        qToBigEndian(block, index);
        mac.reset();
        // Only the first HMAC of a block covers the salt and the big-endian block number. Later
        // ones cover the previous result, so the loop below starts at 1.
        mac.addData(salt);
        mac.addData(index, 4);
        QByteArray u = mac.result();
        QByteArray t = u;
        for (int i = 1; i < iterations; ++i) {
            mac.reset();
            mac.addData(u);
            u = mac.result();
            for (int j = 0; j < t.size(); ++j)
                t[j] = char(t[j] ^ u[j]);
        }
        out += t;
    }
    return out.left(key_len);
}

QString PasswordHasher::hash_password(const QString &password, int iterations)
{
    const QByteArray salt = random_bytes(SALT_BYTES);
    const QByteArray key = pbkdf2_sha256(password.toUtf8(), salt, iterations, KEY_BYTES);
    return QStringLiteral("pbkdf2_sha256$%1$%2$%3")
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(key.toBase64()));
}

bool PasswordHasher::verify_password(const QString &password, const QString &stored)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != QLatin1String("pbkdf2_sha256"))
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    // The upper bound limits the work one stored string can demand.
    if (!ok || iterations < 1 || iterations > 10000000)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    // An empty expected hash must stop here: the key derived for length 0 is empty too, and the
    // two would compare equal for any password.
    if (salt.isEmpty() || expected.isEmpty())
        return false;
    const QByteArray key = pbkdf2_sha256(password.toUtf8(), salt, iterations, int(expected.size()));
    return constant_time_equal(key, expected);
}

QByteArray PasswordHasher::random_bytes(int count)
{
    QByteArray out(count, Qt::Uninitialized);
    QRandomGenerator *gen = QRandomGenerator::system();
    for (int i = 0; i < count; ++i)
        out[i] = char(gen->bounded(256));
    return out;
}

QString PasswordHasher::new_token()
{
    return QString::fromLatin1(random_bytes(32).toBase64(QByteArray::Base64UrlEncoding
                                                         | QByteArray::OmitTrailingEquals));
}

QString PasswordHasher::token_digest(const QString &token)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Differences gather in one byte over the full length, so the time taken does not tell where the
// first mismatch lies.
bool PasswordHasher::constant_time_equal(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}
