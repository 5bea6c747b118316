// The Java binding of libtarsiccore.so over JNA. `tarsic -export SOURCE_FOLDER` fills in one
// entry per asynchronous export at the marker below; the entries above it are written by hand.
//
//   tarsiccore sdk = tarsiccore.load();
//   sdk.zlInit("/home/me/tarsiccore", "{\"company\":\"...\"}");
//   sdk.zlGetVolumeAsync("{\"sn\":\"...\"}", (code, data) -> System.out.println(data));
//
// Every request is UTF-8 JSON text; the callback receives the result code (read it with
// `code & 0xFFFF`, Java's short is signed) and the reply text, which is valid only during the
// call. Keep each callback object reachable for as long as the SDK may call it.

import com.sun.jna.Callback;
import com.sun.jna.Library;
import com.sun.jna.Native;

import java.util.Collections;

public interface tarsiccore extends Library {
    interface CallBack extends Callback {
        void invoke(short code, String data);
    }

    static tarsiccore load()
    {
        return Native.load("tarsiccore", tarsiccore.class,
            Collections.singletonMap(Library.OPTION_STRING_ENCODING, "UTF-8"));
    }

    int zlInit(String rootDir, String credentials);
    int zlInitPlenta(String rootDir, String credentials);
    void zlSetPlatform(String platform);
    void zlSearchTerminalAsync(CallBack callBack);

    //insert here
}
