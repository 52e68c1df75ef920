// The --serve HTTP server over Boost.Beast: one io thread, one Connection
// object per connection reading each request's header and sending the
// answer the request rules give it.
#include "serve/http_server.h"

// Boost 1.74's Asio uses std::exchange without including <utility>.
#include <utility>
//
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <csignal>
#include <mutex>

#include "serve/console_stop.h"
#include "serve/requests.h"

namespace vantrelo::report {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// What a refused request's unread body may still send before the
// connection is closed (closing on unread bytes would reset the connection
// and could lose the reply).
constexpr std::chrono::seconds kDrainLimit{5};
constexpr std::size_t kDrainBytes = std::size_t{1} << 20;

template <class Body>
void setHeaders(http::response<Body>& response, const Answer& answer,
                bool keepAlive) {
  response.set(http::field::content_type, answer.contentType);
  // A tagged answer may be kept, but is asked for again each time with its
  // tag (answered 304 while unchanged); anything else is never kept.
  response.set(http::field::cache_control,
               answer.etag.empty() ? "no-store" : "no-cache");
  response.set("X-Content-Type-Options", "nosniff");
  if (answer.allowHeader) response.set(http::field::allow, "GET, HEAD");
  if (!answer.etag.empty()) response.set(http::field::etag, answer.etag);
  response.keep_alive(keepAlive);
}

// The content requests are answered from, swapped whole under a lock; a
// request keeps the one it started with.
class Published {
 public:
  explicit Published(std::shared_ptr<const Content> content)
      : content_(std::move(content)) {}
  std::shared_ptr<const Content> get() const {
    const std::lock_guard lock(mutex_);
    return content_;
  }
  void set(std::shared_ptr<const Content> content) {
    const std::lock_guard lock(mutex_);
    content_.swap(content);
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const Content> content_;
};

// One HTTP connection: requests read header only (a body is never read),
// each answered before the next is read.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(tcp::socket socket, std::uint16_t port, const Published& published,
             ConnectionLimits limits)
      : stream_(std::move(socket)),
        port_(port),
        published_(published),
        limits_(limits) {}

  void readHeader() {
    parser_.emplace();
    stream_.expires_after(limits_.idle);
    http::async_read_header(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code error, std::size_t) {
          self->onHeader(error);
        });
  }

 private:
  void onHeader(beast::error_code error) {
    if (error == http::error::end_of_stream) {
      stream_.socket().shutdown(tcp::socket::shutdown_send, error);
      return;
    }
    if (error &&
        error.category() ==
            http::make_error_code(http::error::bad_target).category() &&
        error != http::error::partial_message) {
      send(failure(http::status::bad_request, "Bad request"), false, false, 11);
      return;
    }
    if (error) return;
    const auto& request = parser_->get();
    const std::shared_ptr<const Content> content = published_.get();
    Answer answer = answerFor(*parser_, port_, *content);
    // A body left unread cannot be skipped to find the next request.
    const bool keepAlive = request.keep_alive() && !hasBody(*parser_);
    send(std::move(answer), request.method() == http::verb::head, keepAlive,
         request.version());
  }

  void send(Answer answer, bool head, bool keepAlive, unsigned version) {
    if (head) {
      auto response = std::make_shared<http::response<http::empty_body>>(
          answer.status, version);
      setHeaders(*response, answer, keepAlive);
      response->content_length(answer.body.size());
      write(std::move(response), keepAlive);
    } else {
      auto response = std::make_shared<http::response<http::string_body>>(
          answer.status, version, std::move(answer.body));
      setHeaders(*response, answer, keepAlive);
      response->prepare_payload();
      write(std::move(response), keepAlive);
    }
  }

  template <class Message>
  void write(std::shared_ptr<Message> response, bool keepAlive) {
    stream_.expires_after(limits_.idle);
    http::async_write(stream_, *response,
                      [self = shared_from_this(), response, keepAlive](
                          beast::error_code error, std::size_t) {
                        if (error) return;
                        if (keepAlive) {
                          self->readHeader();
                        } else {
                          self->closeAfterDrain();
                        }
                      });
  }

  // Stops sending, then reads what the client still sends until it closes,
  // within limits, so its unread bytes do not reset the connection under
  // the reply.
  void closeAfterDrain() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.expires_after(kDrainLimit);
    drain_.resize(4096);
    drain();
  }
  void drain() {
    stream_.async_read_some(
        asio::buffer(drain_),
        [self = shared_from_this()](beast::error_code error, std::size_t n) {
          self->drained_ += n;
          if (!error && self->drained_ < kDrainBytes) self->drain();
        });
  }

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::empty_body>> parser_;
  std::vector<char> drain_;
  std::size_t drained_ = 0;
  std::uint16_t port_;
  const Published& published_;
  ConnectionLimits limits_;
};

// A port another socket holds must fail here on every system: Windows would
// let a socket share a port unless it asks for exclusive use, and Linux's
// SO_REUSEADDR only lets it bind over connections left in TIME_WAIT (a
// restart right after a stop), never over a listener. SO_REUSEPORT would.
void listenOn(tcp::acceptor& acceptor, std::uint16_t port) {
  const tcp::endpoint endpoint(asio::ip::make_address_v4(kLocalAddress), port);
  acceptor.open(endpoint.protocol());
#if defined(_WIN32)
  acceptor.set_option(
      asio::detail::socket_option::boolean<SOL_SOCKET, SO_EXCLUSIVEADDRUSE>(
          true));
#else
  acceptor.set_option(tcp::acceptor::reuse_address(true));
#endif
  beast::error_code error;
  acceptor.bind(endpoint, error);
  if (!error) acceptor.listen(asio::socket_base::max_listen_connections, error);
  if (error == asio::error::address_in_use ||
      error == asio::error::access_denied) {
    throw PortError(port);
  }
  if (error) {
    throw boost::system::system_error(error, "cannot listen on " +
                                                 std::string(kLocalAddress) +
                                                 ":" + std::to_string(port));
  }
}

}  // namespace

PortError::PortError(std::uint16_t port)
    : std::runtime_error("port " + std::to_string(port) +
                         " is in use or reserved by another program; choose "
                         "another with --port"),
      port_(port) {}

struct Server::Impl {
  Impl(std::shared_ptr<const Content> content,
       ConnectionLimits connectionLimits)
      : limits(connectionLimits), published(std::move(content)) {}

  // First, so it goes last: the connections its handlers still own close
  // their sockets while its services are there.
  asio::io_context io{1};
  tcp::acceptor acceptor{io};
  asio::steady_timer acceptRetry{io};
  std::uint16_t port = 0;
  ConnectionLimits limits;
  Published published;
  bool ran = false;

  void accept();
};

void Server::Impl::accept() {
  acceptor.async_accept([this](beast::error_code error, tcp::socket socket) {
    if (error == asio::error::operation_aborted) return;
    if (!error) {
      std::make_shared<Connection>(std::move(socket), port, published, limits)
          ->readHeader();
      accept();
      return;
    }
    // Out of descriptors, say: waiting beats spinning on the same error.
    acceptRetry.expires_after(std::chrono::seconds(1));
    acceptRetry.async_wait([this](beast::error_code waited) {
      if (!waited) accept();
    });
  });
}

Server::Server(std::uint16_t port, std::shared_ptr<const Content> content,
               ConnectionLimits limits)
    : impl_(std::make_unique<Impl>(std::move(content), limits)) {
  listenOn(impl_->acceptor, port);
  impl_->port = impl_->acceptor.local_endpoint().port();
}

Server::~Server() = default;

std::uint16_t Server::port() const { return impl_->port; }

void Server::publish(std::shared_ptr<const Content> content) {
  impl_->published.set(std::move(content));
}

void Server::run(Signals signals) {
  if (impl_->ran) throw std::logic_error("Server::run called twice");
  impl_->ran = true;
  const bool stopOnSignals = signals == Signals::kStop;
  asio::signal_set stopSignals(impl_->io);
  if (stopOnSignals) {
    stopSignals.add(SIGINT);
    stopSignals.add(SIGTERM);
#if defined(SIGHUP)
    // The terminal closing: the player stopped it as surely as with Ctrl+C.
    stopSignals.add(SIGHUP);
#endif
    stopSignals.async_wait([impl = impl_.get()](beast::error_code error, int) {
      if (!error) impl->io.stop();
    });
  }
  const ConsoleStop console(stopOnSignals ? &impl_->io : nullptr);
  impl_->accept();
  impl_->io.run();
}

void Server::stop() { impl_->io.stop(); }

}  // namespace vantrelo::report
