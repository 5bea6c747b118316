// A Java host over the generated binding: initialises the SDK, pings it, finds the simulated
// terminal, logs in and reads its volume. Exit code 0 when every answer is as expected; it
// returns from main then.
//
//   java -cp jna.jar:classes -Djna.library.path=LIB JavaHost ROOT SERIAL

import java.util.concurrent.LinkedBlockingQueue;
import java.util.concurrent.TimeUnit;

public class JavaHost {
    static final class Answer {
        final int code;
        final String data;
        Answer(short code, String data) { this.code = code & 0xFFFF; this.data = data; }
    }

    static final class Recorder implements tarsiccore.CallBack {
        final LinkedBlockingQueue<Answer> answers = new LinkedBlockingQueue<>();
        public void invoke(short code, String data) { answers.add(new Answer(code, data)); }
        Answer next(String what) throws InterruptedException {
            Answer answer = answers.poll(20, TimeUnit.SECONDS);
            if (answer == null)
                fail("no answer to " + what);
            System.out.println(what + ": " + answer.code + " " + answer.data);
            return answer;
        }
    }

    static void fail(String text) {
        System.err.println("FAILED: " + text);
        System.exit(1);
    }

    public static void main(String[] args) throws Exception {
        String root = args[0];
        String sn = args[1];
        tarsiccore sdk = tarsiccore.load();
        if (sdk.zlInit(root, "{\"company\":\"java host\"}") != 0)
            fail("zlInit");
        Recorder ping = new Recorder();
        sdk.zlPing(ping);
        Answer pong = ping.next("zlPing");
        if (pong.code != 0 || !pong.data.equals("pong"))
            fail("pong");

        Recorder search = new Recorder();
        sdk.zlSearchTerminalAsync(search);
        Answer found = search.next("zlSearchTerminalAsync");
        if (found.code != 0 || !found.data.contains(sn))
            fail("search");

        Recorder login = new Recorder();
        sdk.zlLoginAsync("{\"sn\":\"" + sn + "\",\"username\":\"admin\",\"password\":\"x\",\"loginType\":0}", login);
        if (login.next("zlLoginAsync").code != 0)
            fail("log-in");

        Recorder volume = new Recorder();
        sdk.zlGetVolumeAsync("{\"sn\":\"" + sn + "\"}", volume);
        Answer read = volume.next("zlGetVolumeAsync");
        if (read.code != 0 || !read.data.contains("\"ratio\":60.0"))
            fail("volume");

        Recorder missing = new Recorder();
        sdk.zlGetVolumeAsync("{\"sn\":\"NOT-THERE\"}", missing);
        if (missing.next("zlGetVolumeAsync (unknown terminal)").code == 0)
            fail("an unknown terminal answered");
        System.out.println("java host: all answers as expected");
        // It returns from main: the virtual machine ends with the SDK's threads still there.
    }
}
