#pragma once

#include "MirroxCoreGlobal.h"

#include <QObject>
#include <QVariant>
#include <QVariantMap>

#include <functional>

// One asynchronous operation. Finished from any thread; its callbacks and its deletion always run in the
// thread that owns it, because every handler is a queued connection with the token as context.
//
// Finishing from another thread is handed to the owning thread as one event and the signal is emitted there:
// emitted in the other thread, the owner could run the token's own handler, and delete the token, while the
// signal was still being delivered to the other receivers, which would then never hear of it.
class MIRROXCORE_EXPORT Token : public QObject
{
    Q_OBJECT

public:
    using Callback = std::function<void(Token *)>;
    using ErrorCallback = std::function<void(Token *, int code, const QString &message)>;
    using DebugCallback = std::function<void(Token *, const QString &message)>;

    ~Token() override;

    static Token *Create(const Callback &completed, const Callback &partiallyCompleted,
                         const ErrorCallback &errorOccurred, const Callback &tryDelete,
                         const DebugCallback &debugReceived);
    static Token *Simple(const Callback &completed, const ErrorCallback &errorOccurred,
                         const DebugCallback &debugReceived = {});
    static Token *Trier(const Callback &completed, const DebugCallback &debugReceived = {});
    static Token *Guarantee(const Callback &completed, const DebugCallback &debugReceived = {});
    static Token *Empty(const DebugCallback &debugReceived = {});

    static void CopyAttributes(const Token *source, Token *destination);

    Token *child(const Callback &completed);
    Token *child();

    void setCompleted();
    void setCompleted(const QVariant &value);
    void setCompleted(const QByteArray &bytes);
    void setPartiallyCompleted();
    void setPartiallyCompleted(const QVariant &value);
    void setPartiallyCompleted(const QByteArray &bytes);
    void setPartiallyHandled();
    void setErrorOccurred(int code, const QString &message);
    void setDebugReceived(const QString &message);
    void setResult(const QVariant &value);
    void setResult(const QByteArray &bytes);

    QVariant result() const { return m_result; }
    QByteArray rawResult() const { return m_result.toByteArray(); }
    bool isCompleted() const { return m_completed; }
    int errorCode() const { return m_errorCode; }
    QString errorMessage() const { return m_errorMessage; }
    QString debugMessage() const { return m_debugMessage; }
    QVariantMap *attributes() const { return m_attributes; }

signals:
    void completed();
    void partiallyCompleted();
    void partiallyHandled();
    void errorOccurred(int code, const QString &message);
    void debugReceived(const QString &message);
    void tryDelete();
    void notSupported();

private:
    Token();

    // True when called outside the owning thread: finish runs there later instead.
    bool handedOver(const std::function<void()> &finish);

    void connectCompleted(const Callback &callback);
    void connectErrorOccurred(const ErrorCallback &callback);
    void connectPartiallyCompleted(const Callback &callback);
    void connectTryDelete(const Callback &callback);
    void connectDebugReceived(const DebugCallback &callback);

    QVariant m_result;
    bool m_completed = false;
    bool m_errorOccurred = false;
    bool m_partial = false;
    int m_errorCode = 0;
    QString m_errorMessage;
    QString m_debugMessage;
    QVariantMap *m_attributes;
};

Q_DECLARE_METATYPE(Token *)
