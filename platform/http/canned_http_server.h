#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <map>
#include <memory>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace platform {

// A small HTTP server on 127.0.0.1 that answers each path with a canned reply,
// for tests and the demo, which have no other network. It runs on the Qt
// event loop of the thread that made it. Not copyable.
class CannedHttpServer final {
 public:
  struct Reply {
    int status{200};
    QByteArray body;
    enum class Delivery {
      whole,
      // Never answers until released.
      held,
      // Promises the whole body, sends half of it and closes the connection.
      cutOff,
    };
    Delivery delivery{Delivery::whole};
  };

  CannedHttpServer();
  ~CannedHttpServer();
  CannedHttpServer(const CannedHttpServer&) = delete;
  CannedHttpServer& operator=(const CannedHttpServer&) = delete;

  // Listens on a free port of 127.0.0.1; false when it cannot.
  bool listen();
  // "http://127.0.0.1:<port>".
  QUrl baseAddress() const;

  // The reply to requests of `path` (without the query); other paths get 404.
  void setReply(const QString& path, Reply reply);
  // Answers every held request with the path's present reply.
  void releaseHeld();

  // Each request's target (path and query) as received, in order.
  const std::vector<QByteArray>& requests() const { return requests_; }
  void clearRequests() { requests_.clear(); }

 private:
  void accept();
  void read(QTcpSocket* socket);
  Reply replyFor(const QString& path) const;
  void answer(QTcpSocket* socket, const Reply& reply);

  std::unique_ptr<QTcpServer> server_;
  std::map<QString, Reply> replies_;
  std::map<QTcpSocket*, QByteArray> pending_;
  std::vector<std::pair<QTcpSocket*, QString>> held_;
  std::vector<QByteArray> requests_;
};

}  // namespace platform
