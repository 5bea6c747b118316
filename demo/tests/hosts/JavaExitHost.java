// A Java host that ends from inside an answer: System.exit on the SDK's thread that delivers a
// search answer. The virtual machine then ends on another thread while this one waits for it,
// so the SDK's end at the process's exit must not wait for this thread.
//
//   java -cp jna.jar:classes -Djna.library.path=LIB JavaExitHost ROOT

public class JavaExitHost {
    static final tarsiccore.CallBack onSearch = (code, data) -> {
        System.out.println("java exit host: System.exit inside a search answer");
        System.exit(0);
    };

    public static void main(String[] args) throws InterruptedException {
        tarsiccore sdk = tarsiccore.load();
        if (sdk.zlInit(args[0], "{\"company\":\"java exit host\"}") != 0)
            System.exit(1);
        sdk.zlSearchTerminalAsync(onSearch);
        Thread.sleep(20000);
        System.err.println("FAILED: no search answer");
        System.exit(1);
    }
}
