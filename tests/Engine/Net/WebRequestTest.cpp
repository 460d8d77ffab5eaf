/*
 * Exercises WebRequest inside a running engine. The transfer proceeds in the background, while its
 * end is normally delivered on the main thread during a frame, so a test sends a request, steps
 * frames until isDone() and then reads result, error and payload. Requests can be tied to a
 * component, aborted, limited in size, or passed through a registered texture or audio decoder.
 * The decoders are static and are cleared after each fixture test. One test runs without an
 * engine, where sending has to fail on the spot.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "Engine/Core/Component.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Time.h"
#include "Engine/Net/CurlSupport.h"
#include "Engine/Net/WebForm.h"
#include "Engine/Net/WebRequest.h"
#include "Engine/Net/WebRequestSystem.h"
#include "Engine/Render/Texture.h"
#include "Support/NetTestSupport.h"
#include "Support/TestSupport.h"
#include "server/ContentServer.h"

using namespace Engine;

namespace {

// Awaits requests from routines and records what came back and in which frame, so tests can
// compare that with the moment of delivery.
class Fetcher : public Component {
public:
    std::shared_ptr<WebRequest> got;
    int64_t resumedFrame = -1;
    // The request is taken by value: the coroutine frame keeps its own shared pointer, which holds
    // the request alive while the routine is suspended.
    Routine Fetch(std::shared_ptr<WebRequest> req) {
        co_await req->SendWebRequest();
        got = req;
        resumedFrame = Time::frameCount;
    }
    // Awaits a request it never sent itself: awaiting sends it and makes this component its owner.
    Routine AwaitUnsent(std::shared_ptr<WebRequest> req) {
        co_await req;
        got = req;
    }
};

// Adds a content server over a temporary directory to the engine fixture. The files cover a normal
// text, a name with a space, a real image, bytes that are no image, and an empty file.
class WebRequestTest : public rhtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The accented letter takes two bytes in UTF-8, so the ten characters have a size() of 11.
        // The length checks below therefore compare bytes, not characters.
        text = "héllo, web";
        rhtest::WriteFile(files.file("hello.txt"), text);
        rhtest::WriteFile(files.file("a b.txt"), "spaced");
        rhtest::WriteFile(files.file("pic.png"), rhtest::MakePng(3, 2));
        rhtest::WriteFile(files.file("junk.png"), "not an image at all");
        rhtest::WriteFile(files.file("empty.png"), "");
        ContentTools::ContentServer::Options o;
        o.root = files.path();
        std::string err;
        ASSERT_TRUE(server.Start(o, &err)) << err;
        mainThread = std::this_thread::get_id();
    }
    void TearDown() override {
        // Test decoders capture locals of the test body by reference, and those are gone by now.
        // Leaving a decoder registered would let a later request call into dead variables.
        WebRequest::RegisterAudioClipDecoder(nullptr);
        WebRequest::RegisterTextureDecoder(nullptr);
        EngineTest::TearDown();
        server.Stop();
    }
    std::string url(const std::string& p) { return server.baseUrl() + p; }
    // Steps frames while waiting, because a sent request is delivered only during a frame;
    // sleeping alone would never see it done. Returns false if the time runs out first.
    bool Finish(const std::shared_ptr<WebRequest>& r, double seconds = 10) {
        return rhtest::WaitFor([&] { return r->isDone(); }, seconds, [&] { Step(); });
    }
    Fetcher* MakeFetcher() { return SceneObject::Create("fetcher")->AddComponent<Fetcher>(); }

    rhtest::TempDir files;
    std::string text;
    ContentTools::ContentServer server;
    std::thread::id mainThread;
};

}  // namespace

TEST_F(WebRequestTest, GetDeliversBodyCodeAndHeadersOnTheMainThreadDuringAFrame) {
    auto req = WebRequest::Get(url("/hello.txt"));
    std::thread::id calledOn;
    int64_t calledFrame = -1;
    req->OnCompleted([&] {
        calledOn = std::this_thread::get_id();
        calledFrame = Time::frameCount;
    });
    req->SendWebRequest();
    // Nothing is delivered outside a frame, however long the transfer takes.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(req->isDone());
    ASSERT_TRUE(Finish(req));
    EXPECT_EQ(calledOn, mainThread);
    // Finish stops stepping as soon as the request is done, so the frame counter still shows the
    // frame in which the callback ran.
    EXPECT_EQ(calledFrame, Time::frameCount);
    EXPECT_EQ(req->result(), WebRequest::Result::Success);
    EXPECT_EQ(req->responseCode(), 200);
    EXPECT_EQ(req->text(), text);
    EXPECT_EQ(req->bytes().size(), text.size());
    EXPECT_EQ(req->GetResponseHeader("content-length"), std::to_string(text.size()));
    EXPECT_FLOAT_EQ(req->progress(), 1.0f);
}

TEST_F(WebRequestTest, HeadAndFormPost) {
    auto head = WebRequest::Head(url("/hello.txt"));
    head->SendWebRequest();
    ASSERT_TRUE(Finish(head));
    EXPECT_EQ(head->result(), WebRequest::Result::Success);
    EXPECT_TRUE(head->bytes().empty());
    // A HEAD answer announces the size of the file although no body follows, so the header and the
    // empty bytes() do not contradict each other.
    EXPECT_EQ(head->GetResponseHeader("Content-Length"), std::to_string(text.size()));

    // Sends back the method, content type and body in one string, so that a single comparison
    // covers all three.
    rhtest::ScriptedServer echo([](const ServerTools::HttpRequest& q, ServerTools::HttpResponse& r) {
        r.body = q.method + "|" + q.Header("Content-Type") + "|" + q.body;
    });
    WebForm form;
    form.AddField("imei", "id 1");
    form.AddField("user_name", "Ana&Bo");
    auto post = WebRequest::Post(echo.url("/"), form);
    post->timeout = 30;
    post->SendWebRequest();
    ASSERT_TRUE(Finish(post));
    EXPECT_EQ(post->text(), "POST|application/x-www-form-urlencoded|imei=id%201&user_name=Ana%26Bo");
}

// Three failures run side by side: an answer with an error status, a connection nobody accepts,
// and a transfer that takes too long.
TEST_F(WebRequestTest, FailuresAreReportedByKind) {
    auto notFound = WebRequest::Get(url("/nope.txt"));
    notFound->SendWebRequest();
    auto refused = WebRequest::Get("http://127.0.0.1:" + std::to_string(rhtest::FreePort()) + "/x");
    refused->SendWebRequest();
    rhtest::ScriptedServer slow([](const ServerTools::HttpRequest&, ServerTools::HttpResponse& r) {
        r.body = std::string(10000, 'x');
        r.chunkSize = 100;
        r.delayPerChunkMs = 50;
    });
    // 100 chunks at 50 ms come to about five seconds. Data keeps arriving all that time, so the
    // timeout must cover the request as a whole and not just its silent stretches.
    auto late = WebRequest::Get(slow.url("/slow"));
    late->timeout = 1;
    late->SendWebRequest();
    // The order of these waits does not matter, since each step moves all pending requests
    // forward.
    ASSERT_TRUE(Finish(notFound));
    ASSERT_TRUE(Finish(refused));
    ASSERT_TRUE(Finish(late, 5));

    // The server did answer, so this is a ProtocolError with a status code; without any answer it
    // is a ConnectionError.
    EXPECT_EQ(notFound->result(), WebRequest::Result::ProtocolError);
    EXPECT_TRUE(notFound->isHttpError());
    EXPECT_EQ(notFound->responseCode(), 404);
    EXPECT_EQ(refused->result(), WebRequest::Result::ConnectionError);
    EXPECT_TRUE(refused->isNetworkError());
    EXPECT_FALSE(refused->error().empty());
    EXPECT_EQ(late->result(), WebRequest::Result::ConnectionError);
    EXPECT_EQ(late->error(), "Request timeout");
}

TEST_F(WebRequestTest, RoutineResumesInTheFrameTheAnswerIsDelivered) {
    auto* f = MakeFetcher();
    auto req = WebRequest::Get(url("/hello.txt"));
    int64_t deliveredFrame = -1;
    req->OnCompleted([&] { deliveredFrame = Time::frameCount; });
    f->StartRoutine(f->Fetch(req));
    ASSERT_TRUE(rhtest::WaitFor([&] { return f->got != nullptr; }, 10, [&] { Step(); }));
    // Equal frames mean that code after co_await runs without a frame of delay after the callback.
    EXPECT_EQ(f->resumedFrame, deliveredFrame);
    EXPECT_EQ(f->got->text(), text);
}

TEST_F(WebRequestTest, DestroyingTheOwnerStopsTheRequestWithoutCallback) {
    // 30 chunks at 10 ms last about 300 ms, which the 500 ms sleep further down outlasts.
    rhtest::ScriptedServer slow([](const ServerTools::HttpRequest&, ServerTools::HttpResponse& r) {
        r.body = std::string(3000, 'x');
        r.chunkSize = 100;
        r.delayPerChunkMs = 10;
    });
    // Owner by routine.
    auto* f = MakeFetcher();
    auto viaRoutine = WebRequest::Get(slow.url("/a"));
    f->StartRoutine(f->AwaitUnsent(viaRoutine));
    // True without a single step: starting the routine runs it up to its co_await, and that sends
    // the request.
    EXPECT_TRUE(viaRoutine->sent());
    // Owner given explicitly, with a callback.
    auto* g = MakeFetcher();
    bool called = false;
    auto explicitOwner = WebRequest::Get(slow.url("/b"));
    explicitOwner->OnCompleted([&] { called = true; });
    // Passing the component makes it the owner, just as awaiting does inside a routine.
    explicitOwner->SendWebRequest(g);
    Step(2);
    auto& sys = app().GetSystem<WebRequestSystem>();
    // Confirms that both requests are running before their owners go, so the later zero is the
    // effect of the destruction and not of requests that had already finished.
    EXPECT_EQ(sys.inFlight(), 2u);

    Destroy(f->gameObject());
    Destroy(g->gameObject());
    Step(2);
    EXPECT_EQ(sys.inFlight(), 0u);
    // Long after the server would have finished, still nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Step(3);
    EXPECT_FALSE(called);
    // The request ends quietly but still counts as done, so code that holds the pointer and polls
    // it does not wait forever.
    EXPECT_TRUE(viaRoutine->isDone());
    EXPECT_EQ(viaRoutine->result(), WebRequest::Result::ConnectionError);
    EXPECT_TRUE(viaRoutine->bytes().empty());
}

TEST_F(WebRequestTest, AbortEndsTheRequestWithItsCallback) {
    rhtest::ScriptedServer slow([](const ServerTools::HttpRequest&, ServerTools::HttpResponse& r) {
        // About 600 ms of data in total, so the request is still running when it is aborted two
        // frames later.
        r.body = std::string(3000, 'x');
        r.chunkSize = 100;
        r.delayPerChunkMs = 20;
    });
    auto req = WebRequest::Get(slow.url("/a"));
    int calls = 0;
    req->OnCompleted([&] { ++calls; });
    req->SendWebRequest();
    Step(2);
    req->Abort();
    // The callback runs inside Abort itself, before another frame is stepped. Code that calls
    // Abort must be ready for its own completion handler to run at that point.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(req->error(), "Request aborted");
    Step(3);
    // The frames after an abort must not deliver the same request a second time.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(app().GetSystem<WebRequestSystem>().inFlight(), 0u);
}

TEST_F(WebRequestTest, FileAddressesAndAddressesWithSpaces) {
    // The space is left as it is in both the file address and the HTTP one; callers need not
    // escape it.
    auto local = WebRequest::Get("file://" + files.file("a b.txt"));
    local->SendWebRequest();
    auto missing = WebRequest::Get("file://" + files.file("gone.txt"));
    missing->SendWebRequest();
    auto spaced = WebRequest::Get(url("/a b.txt"));
    spaced->SendWebRequest();
    ASSERT_TRUE(Finish(local));
    ASSERT_TRUE(Finish(missing));
    ASSERT_TRUE(Finish(spaced));
    EXPECT_EQ(local->result(), WebRequest::Result::Success);
    EXPECT_EQ(local->text(), "spaced");
    // A file that cannot be opened has no HTTP status to report, so it counts as a ConnectionError
    // and not as a ProtocolError like a 404.
    EXPECT_EQ(missing->result(), WebRequest::Result::ConnectionError);
    EXPECT_EQ(spaced->result(), WebRequest::Result::Success) << spaced->error();
    EXPECT_EQ(spaced->text(), "spaced");
}

TEST_F(WebRequestTest, TexturesComeFromTheRegisteredDecoderOnTheMainThread) {
    auto none = WebRequest::GetTexture(url("/pic.png"));
    none->SendWebRequest();
    ASSERT_TRUE(Finish(none));
    // The download itself worked, but without a registered decoder the bytes cannot become a
    // texture, so the request fails at the processing stage.
    EXPECT_EQ(none->result(), WebRequest::Result::DataProcessingError);

    std::thread::id decodedOn;
    WebRequest::RegisterTextureDecoder([&](const std::string& bytes, const std::string&) {
        decodedOn = std::this_thread::get_id();
        return Texture::FromEncoded(bytes);
    });
    auto pic = WebRequest::GetTexture(url("/pic.png"));
    pic->SendWebRequest();
    auto junk = WebRequest::GetTexture(url("/junk.png"));
    junk->SendWebRequest();
    ASSERT_TRUE(Finish(pic));
    ASSERT_TRUE(Finish(junk));
    EXPECT_EQ(decodedOn, mainThread);
    ASSERT_EQ(pic->result(), WebRequest::Result::Success);
    EXPECT_EQ(pic->texture()->width(), 3);
    EXPECT_EQ(pic->texture()->height(), 2);
    // Bytes that are no image still give Success, because Texture::FromEncoded returns a
    // placeholder, 8 wide, where it could have failed. Callers that care must ask isPlaceholder().
    ASSERT_EQ(junk->result(), WebRequest::Result::Success);
    EXPECT_TRUE(junk->texture()->isPlaceholder());
    EXPECT_EQ(junk->texture()->width(), 8);
}

TEST_F(WebRequestTest, TexturesAskedForOffTheMainThreadDecodeOnTheNetworkThread) {
    // Atomic because the decoder counts from another thread when decodeOffMainThread is set.
    std::atomic<int> calls{0};
    std::thread::id decodedOn;
    WebRequest::RegisterTextureDecoder([&](const std::string& bytes, const std::string&) {
        decodedOn = std::this_thread::get_id();
        ++calls;
        // Stands for a decoder that gives up by throwing, in contrast to the junk image, which
        // decodes to a placeholder.
        if (bytes.empty()) throw std::runtime_error("nothing to decode");
        return Texture::FromEncoded(bytes);
    });
    auto pic = WebRequest::GetTexture(url("/pic.png"));
    // Has to be set before sending, since the choice of thread is needed as soon as the body is
    // complete.
    pic->decodeOffMainThread = true;
    pic->SendWebRequest();
    auto junk = WebRequest::GetTexture(url("/junk.png"));
    junk->decodeOffMainThread = true;
    junk->SendWebRequest();
    ASSERT_TRUE(Finish(pic));
    ASSERT_TRUE(Finish(junk));
    EXPECT_EQ(calls.load(), 2);  // once each, not again at delivery
    EXPECT_NE(decodedOn, mainThread);
    ASSERT_EQ(pic->result(), WebRequest::Result::Success);
    EXPECT_EQ(pic->texture()->width(), 3);
    ASSERT_EQ(junk->result(), WebRequest::Result::Success);
    EXPECT_TRUE(junk->texture()->isPlaceholder());

    // A decoder that fails there fails the request as it would on the main thread.
    auto empty = WebRequest::GetTexture(url("/empty.png"));
    empty->decodeOffMainThread = true;
    empty->SendWebRequest();
    ASSERT_TRUE(Finish(empty));
    EXPECT_EQ(empty->result(), WebRequest::Result::DataProcessingError);
    // The exception does not escape its thread: it is caught there and its what() text becomes the
    // error of the request.
    EXPECT_EQ(empty->error(), "nothing to decode");
    EXPECT_EQ(empty->texture(), nullptr);
}

TEST_F(WebRequestTest, AudioClipsComeFromTheRegisteredDecoderOffTheMainThread) {
    std::thread::id decodedOn;
    auto holder = std::make_shared<int>(1);
    // The decoder's product is opaque to this module; any clip object will do here.
    auto fakeClip = std::shared_ptr<AudioClip>(holder, reinterpret_cast<AudioClip*>(holder.get()));
    WebRequest::RegisterAudioClipDecoder(
        [&](const std::string& bytes, const std::string&, std::string& error) -> std::shared_ptr<AudioClip> {
            decodedOn = std::this_thread::get_id();
            // "spaced" is the content of "a b.txt", so that request succeeds, while the text of
            // "hello.txt" falls through to the error below.
            if (bytes == "spaced") return fakeClip;
            error = "not MPEG audio";
            // This decoder reports failure by returning null and filling in error, which reaches
            // the caller unchanged as error().
            return nullptr;
        });
    auto good = WebRequest::GetAudioClip(url("/a b.txt"));
    good->SendWebRequest();
    auto bad = WebRequest::GetAudioClip(url("/hello.txt"));
    bad->SendWebRequest();
    ASSERT_TRUE(Finish(good));
    ASSERT_TRUE(Finish(bad));
    // Audio is decoded off the main thread without asking, whereas textures need
    // decodeOffMainThread for that.
    EXPECT_NE(decodedOn, mainThread);
    EXPECT_EQ(good->result(), WebRequest::Result::Success);
    EXPECT_EQ(good->audioClip(), fakeClip);
    EXPECT_EQ(bad->result(), WebRequest::Result::DataProcessingError);
    EXPECT_EQ(bad->error(), "not MPEG audio");
    EXPECT_EQ(bad->audioClip(), nullptr);
}

TEST_F(WebRequestTest, UntrustedCertificateIsAConnectionError) {
    rhtest::SelfSignedTlsServer tls(files.path());
    ASSERT_TRUE(tls.ready());
    auto req = WebRequest::Get(tls.url());
    req->SendWebRequest();
    ASSERT_TRUE(Finish(req));
    // A failed handshake yields no HTTP answer, so it is reported in the same way as a refused
    // connection.
    EXPECT_EQ(req->result(), WebRequest::Result::ConnectionError);
    EXPECT_TRUE(req->bytes().empty());
}

TEST_F(WebRequestTest, AnHttpsAddressNeverRedirectsToPlainHttp) {
    rhtest::TempDir tlsDir;
    std::string self;
    rhtest::TlsServer tls(tlsDir.path(), [&](const httplib::Request& q, httplib::Response& r) {
        if (q.path == "/to-http")
            r.set_redirect(url("/hello.txt"));
        else if (q.path == "/to-https")
            r.set_redirect(self + "/hello");
        else
            r.set_content("over tls", "text/plain");
    });
    ASSERT_TRUE(tls.ready());
    // The redirect handler reads self by reference, so it has to be set before the first request.
    self = tls.url("");
    Engine::CurlSupport::SetCaBundle(tls.certPath());
    auto followed = WebRequest::Get(tls.url("/to-https"));
    followed->SendWebRequest();
    ASSERT_TRUE(Finish(followed));
    EXPECT_EQ(followed->result(), WebRequest::Result::Success) << followed->error();
    EXPECT_EQ(followed->text(), "over tls");
    auto refused = WebRequest::Get(tls.url("/to-http"));
    refused->SendWebRequest();
    ASSERT_TRUE(Finish(refused));
    // The refused redirect counts as a failed connection; its 302 is not passed on as an ordinary
    // answer.
    EXPECT_EQ(refused->result(), WebRequest::Result::ConnectionError);
    EXPECT_TRUE(refused->bytes().empty());
    Engine::CurlSupport::SetCaBundle("");
}

TEST(WebRequestNoEngineTest, SendingWithoutAnEngineFailsAtOnce) {
    // This test uses no fixture, so no engine is created for it; one left over from an earlier
    // test would make it meaningless.
    ASSERT_FALSE(App::Exists());
    auto req = WebRequest::Get("http://127.0.0.1:1/");
    bool called = false;
    req->OnCompleted([&] { called = true; });
    req->SendWebRequest();
    // With no frames to deliver the result, the callback runs inside SendWebRequest. Handlers must
    // therefore be attached before sending.
    EXPECT_TRUE(called);
    EXPECT_EQ(req->result(), WebRequest::Result::ConnectionError);
}

TEST_F(WebRequestTest, ABodyOverTheLimitStopsTheTransferWhateverSaysHowLongItIs) {
    const std::string big = rhtest::RandomBytes(200000, 5);
    rhtest::WriteFile(files.file("big.bin"), big);
    rhtest::ScriptedServer chunked([&](const ServerTools::HttpRequest&, ServerTools::HttpResponse& r) {
        r.body = big;
        r.chunked = true;  // no length announced: the limit is met while the body arrives
    });
    struct Case {
        const char* what;
        std::string address;
    };
    // The same 200000 bytes arrive in three ways: with a length known from the headers, in chunks
    // without one, and from a local file. The limit must give the same result and error text for
    // each.
    for (const Case& c : {Case{"announced length", url("/big.bin")}, Case{"no length", chunked.url("/big")},
                          Case{"file", "file://" + files.file("big.bin")}}) {
        auto over = WebRequest::Get(c.address);
        over->maxResponseBytes = 100000;
        over->SendWebRequest();
        ASSERT_TRUE(Finish(over)) << c.what;
        EXPECT_EQ(over->result(), WebRequest::Result::DataProcessingError) << c.what;
        EXPECT_EQ(over->error(), "Response larger than 100000 bytes") << c.what;
        // Nothing of the part already received is handed out, so a truncated body cannot be
        // mistaken for a whole one.
        EXPECT_TRUE(over->bytes().empty()) << c.what;

        auto fits = WebRequest::Get(c.address);
        // The limit is inclusive: a body of exactly 200000 bytes passes a limit of 200000.
        fits->maxResponseBytes = big.size();
        fits->SendWebRequest();
        ASSERT_TRUE(Finish(fits)) << c.what;
        EXPECT_EQ(fits->result(), WebRequest::Result::Success) << c.what;
        EXPECT_EQ(fits->bytes(), big) << c.what;
    }
}
