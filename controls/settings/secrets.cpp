/*
 * Turns each request for a secret into a QtKeychain job of its own and hands the outcome to the
 * caller's callback. Both methods set up the job, connect its finished signal and only then start
 * it. The lambdas hold the callback but nothing of the store, so a pending request does not depend
 * on the store object.
 */
#include "controls/settings/secrets.h"

#include <qt6keychain/keychain.h>

#include <QObject>
#include <QString>

namespace qv {

namespace {

const QString ServiceName = QStringLiteral("Quavertone7");

class TKeychainSecretStore : public TQVSecretStore {
public:
    void WriteSecret(const std::string& key, const std::string& secret,
                     std::function<void(bool kept)> done) override {
        QKeychain::Job* job = nullptr;
        if (secret.empty()) {
            job = new QKeychain::DeletePasswordJob(ServiceName);
        } else {
            auto* write = new QKeychain::WritePasswordJob(ServiceName);
            write->setTextData(QString::fromStdString(secret));
            job = write;
        }
        job->setInsecureFallback(false);
        job->setAutoDelete(true);
        job->setKey(QString::fromStdString(key));
        // Held as a flag by value because the job ends after this call has returned, when the
        // secret's reference may no longer be valid.
        const bool removing = secret.empty();
        QObject::connect(job, &QKeychain::Job::finished,
                         [done = std::move(done), removing](QKeychain::Job* j) {
                             // Removing a key that does not exist counts as done, since the wanted
                             // state already holds.
                             const bool kept = j->error() == QKeychain::NoError ||
                                               (removing && j->error() == QKeychain::EntryNotFound);
                             if (done) done(kept);
                         });
        job->start();
    }

    void ReadSecret(const std::string& key,
                    std::function<void(std::optional<std::string> secret)> done) override {
        auto* job = new QKeychain::ReadPasswordJob(ServiceName);
        job->setInsecureFallback(false);
        job->setAutoDelete(true);
        job->setKey(QString::fromStdString(key));
        QObject::connect(job, &QKeychain::Job::finished, [done = std::move(done)](QKeychain::Job* j) {
            std::optional<std::string> secret;
            // The cast holds because finished passes the job that sent it, created above as a
            // ReadPasswordJob.
            if (j->error() == QKeychain::NoError)
                secret = static_cast<QKeychain::ReadPasswordJob*>(j)->textData().toStdString();
            if (done) done(std::move(secret));
        });
        job->start();
    }
};

} // namespace

std::unique_ptr<TQVSecretStore> MakeKeychainSecretStore() {
    return std::make_unique<TKeychainSecretStore>();
}

} // namespace qv
