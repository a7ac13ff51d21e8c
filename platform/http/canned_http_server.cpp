/*
 * Accepts local connections, gathers each one's bytes until the request head is complete, then
 * looks up the path's canned reply and sends it, holds it back or cuts it short. A socket is in
 * pending_ while its head is incomplete and in held_ while its reply waits for releaseHeld(). The
 * work runs in socket signals on the event loop, and listen() has to succeed before baseAddress()
 * has a port to name.
 */
#include "platform/http/canned_http_server.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace platform {

namespace {

// A request head larger than this is not one of ours.
constexpr qsizetype kMaxHeadBytes = 64 * 1024;

QByteArray statusText(int status) {
  switch (status) {
    case 200: return "OK";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

}  // namespace

CannedHttpServer::CannedHttpServer() : server_(std::make_unique<QTcpServer>()) {
  QObject::connect(server_.get(), &QTcpServer::newConnection, server_.get(), [this] { accept(); });
}

CannedHttpServer::~CannedHttpServer() {
  for (auto& [socket, path] : held_) socket->abort();
  server_->close();
}

bool CannedHttpServer::listen() { return server_->listen(QHostAddress::LocalHost, 0); }

QUrl CannedHttpServer::baseAddress() const {
  QUrl url;
  url.setScheme(QStringLiteral("http"));
  url.setHost(QStringLiteral("127.0.0.1"));
  url.setPort(server_->serverPort());
  return url;
}

void CannedHttpServer::setReply(const QString& path, Reply reply) { replies_[path] = std::move(reply); }

void CannedHttpServer::releaseHeld() {
  // Taken out first: answering can disconnect a socket, and the disconnected handler erases from
  // held_, which must not be the list walked here.
  auto held = std::move(held_);
  held_.clear();
  for (auto& [socket, path] : held) {
    // A copy, so the stored reply stays held for later requests.
    Reply reply = replyFor(path);
    if (reply.delivery == Reply::Delivery::held) reply.delivery = Reply::Delivery::whole;
    answer(socket, reply);
  }
}

void CannedHttpServer::accept() {
  while (QTcpSocket* socket = server_->nextPendingConnection()) {
    socket->setParent(server_.get());
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
      pending_.erase(socket);
      std::erase_if(held_, [socket](const auto& entry) { return entry.first == socket; });
      // Deleted on a later turn, since the socket is still emitting this signal.
      socket->deleteLater();
    });
  }
}

void CannedHttpServer::read(QTcpSocket* socket) {
  QByteArray& head = pending_[socket];
  head += socket->readAll();
  // A head may come in several pieces; until its blank line is there, the bytes stay in pending_
  // for the next call.
  const qsizetype end = head.indexOf("\r\n\r\n");
  if (end < 0) {
    if (head.size() > kMaxHeadBytes) socket->abort();
    return;
  }
  // "GET /path?query HTTP/1.1"
  const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
  // The request line was copied out before this, as head refers to the entry erased here.
  pending_.erase(socket);
  const QByteArray target = requestLine.size() >= 2 ? requestLine[1] : QByteArray();
  requests_.push_back(target);
  const qsizetype query = target.indexOf('?');
  // "/a?b=1" is recorded whole above but looked up as "/a".
  const QString path = QString::fromUtf8(query < 0 ? target : target.left(query));
  const Reply reply = replyFor(path);
  if (reply.delivery == Reply::Delivery::held) {
    held_.emplace_back(socket, path);
    return;
  }
  answer(socket, reply);
}

CannedHttpServer::Reply CannedHttpServer::replyFor(const QString& path) const {
  auto it = replies_.find(path);
  return it == replies_.end() ? Reply{404, "not found"} : it->second;
}

void CannedHttpServer::answer(QTcpSocket* socket, const Reply& reply) {
  QByteArray response = "HTTP/1.1 " + QByteArray::number(reply.status) + " " + statusText(reply.status) + "\r\n";
  response += "Content-Type: application/json\r\n";
  response += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
  response += "Connection: close\r\n\r\n";
  // A body of 10 bytes is announced as 10 and 5 are sent. The flush comes before the abort, which
  // discards whatever is still buffered.
  if (reply.delivery == Reply::Delivery::cutOff) {
    response += reply.body.left(reply.body.size() / 2);
    socket->write(response);
    socket->flush();
    socket->abort();
    return;
  }
  response += reply.body;
  socket->write(response);
  // Unlike abort(), this lets the buffered response go out before the connection closes.
  socket->disconnectFromHost();
}

}  // namespace platform
