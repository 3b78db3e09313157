/*
 * Holds the interface texts as one constant array, each row a key followed by its English, Polish
 * and Chinese text, and hands the array out as a read-only span. The column order decides the
 * language, so a text in the wrong place would compile and show up in another language. Numbered
 * slots such as "{0}" belong to the texts: "waiting_for_model" carries "{0}" and "{1}" in all
 * three languages, and a translation must keep the numbers, though it may change their order. The
 * licence is a macro because only literals can be joined at compile time; it is undefined again
 * after its last use.
 */
#include "text/UiTextTable.h"

// The program's own licence, kept in English in every interface language: translations of it carry no legal weight.
#define MIT_LICENSE_TEXT                                                                                               \
    "MIT License\n\n"                                                                                                  \
    "Copyright (c) 2026 The Parlavox developers\n\n"                                                                   \
    "Permission is hereby granted, free of charge, to any person obtaining a copy of this software and associated "    \
    "documentation files (the \"Software\"), to deal in the Software without restriction, including without "          \
    "limitation the rights to use, copy, modify, merge, publish, distribute, sublicense, and/or sell copies of the "   \
    "Software, and to permit persons to whom the Software is furnished to do so, subject to the following "            \
    "conditions:\n\n"                                                                                                  \
    "The above copyright notice and this permission notice shall be included in all copies or substantial portions "   \
    "of the Software.\n\n"                                                                                             \
    "THE SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR IMPLIED, INCLUDING BUT NOT LIMITED " \
    "TO THE WARRANTIES OF MERCHANTABILITY, FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL "   \
    "THE AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER LIABILITY, WHETHER IN AN ACTION OF "   \
    "CONTRACT, TORT OR OTHERWISE, ARISING FROM, OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER "        \
    "DEALINGS IN THE SOFTWARE."

namespace {

// Key, English, Polish, Chinese. Texts are exact, trailing blanks and line feeds included.
constexpr UiTextRow rows[] = {
    {"app_name", "Parlavox", "Parlavox", "Parlavox"},
    {"context_cut", "Cut", "Wytnij", "剪切"},
    {"context_copy", "Copy", "Kopiuj", "复制"},
    {"context_paste", "Paste", "Wklej", "粘贴"},
    {"context_delete", "Delete", "Usuń", "删除"},
    {"context_select_all", "Select All", "Zaznacz wszystko", "全选"},
    {"ai_role", "AI role", "Rola AI", "AI 角色"},
    {"translator", "Translator", "Tłumacz", "翻译"},
    {"writing_helper", "Writing helper", "Pomocnik pisania", "写作助手"},
    {"writer", "Writer", "Pisarz", "作家"},
    {"teacher", "Teacher", "Nauczyciel", "教师"},
    {"programmer", "Programmer", "Programista", "程序员"},
    {"custom_role", "Custom role", "Rola niestandardowa", "自定义"},
    {"speaker", "Speaker", "Mówca", "朗读者"},
    {"selected_files_count", "Files added: ", "Dodane pliki: ", "已添加文件："},
    {"image_generation", "Image Generation", "Generowanie obrazów", "图像生成"},
    {"image_generation_settings", "Image Generation Settings", "Ustawienia generowania obrazów", "图像生成设置"},
    {"image_file_name", "Image file name", "Nazwa pliku obrazu", "图像文件名称"},
    {"image_size", "Image Size", "Rozmiar obrazu", "图像尺寸"},
    {"image_quality", "Image Quality", "Jakość obrazu", "图像质量"},
    {"image_style", "Image Style", "Styl obrazu", "图像风格"},
    {"image_background", "Image Background", "Tło obrazu", "图像背景"},
    {"imagen_aspect_ratio", "Aspect Ratio", "Proporcje", "宽高比"},
    {"imagen_add_watermark", "Add Watermark", "Dodaj znak wodny", "添加水印"},
    {"advanced_settings", "Advanced Settings", "Ustawienia zaawansowane", "高级设置"},
    {"enable_imagen_watermark", "Enable \"addWatermark\" for Imagen models", "Włącz \"addWatermark\" dla modeli Imagen",
     "为 Imagen 模型启用“addWatermark”参数"},
    {"imagen_compression_quality", "JPEG Quality", "Jakość JPEG", "JPEG质量"},
    {"image_preview", "Image Preview", "Podgląd obrazu", "图片预览"},
    {"image_file_generated", "Image {0} has been generated.", "Obraz {0} został wygenerowany.", "图片 {0} 已生成。"},
    {"show_image", "Show Image", "Pokaż obraz", "显示图像"},
    {"image_generated_successfully", "Image generated successfully.", "Obraz wygenerowany pomyślnie.",
     "图像已成功生成。"},
    {"interface_language", "Interface language", "Język interfejsu", "界面语言"},
    {"ai_model", "AI model", "Model AI", "AI 模型"},
    {"user_text", "User text", "Tekst użytkownika", "用户文本"},
    {"translation_language", "Translate into", "Przetłumacz na", "翻译为"},
    {"tts_voice", "TTS voice", "Głos TTS", "TTS语音"},
    {"process", "Process", "Przetwarzaj", "处理"},
    {"play_audio", "Read", "Czytaj", "朗读"},
    {"play_again", "Read again", "Czytaj ponownie", "再次朗读"},
    {"text_characters_count", "This text has {0} characters.", "Tekst ma {0} znaków.", "文本有 {0} 字。"},
    {"audio_file_generated", "Audio file {0} has been generated.", "Plik audio {0} został wygenerowany.",
     "音频文件 {0} 已生成。"},
    {"blackboard", "Blackboard", "Tablica", "黑板"},
    {"ai_text", "AI text", "Tekst AI", "AI 文本"},
    {"user_message", "Do you have any idea?", "Masz jakiś pomysł?", "你有什么想法？"},
    {"chat_context", "Enable context", "Włącz kontekst", "开启上下文"},
    {"submit", "Submit", "Prześlij", "提交"},
    {"waiting_for_model", "Waiting for {0}… {1} s", "Czekam na {0}… {1} s", "正在等待 {0}… {1} 秒"},
    {"stop_request", "Stop", "Zatrzymaj", "停止"},
    {"stop_request_tooltip", "Stop the request (Esc)", "Zatrzymaj żądanie (Esc)", "停止请求 (Esc)"},
    {"request_stopped", "Request stopped.", "Żądanie zatrzymane.", "请求已停止。"},
    {"stream_answers", "Show answers as they are written", "Pokazuj odpowiedzi w trakcie pisania", "边写边显示回答"},
    {"show_answers_formatted", "Show answers formatted", "Pokazuj odpowiedzi sformatowane", "显示格式化的回答"},
    {"select_files", "Select Files", "Wybierz pliki", "选择文件"},
    {"speaker_settings", "Speaker Settings", "Ustawienia Mówcy", "朗读设置"},
    {"speaker_configuration_tooltip",
     "Audio files will be named with your custom filename and a timestamp, and output to the directory: {0}. You can "
     "change relevant settings in the Settings window.",
     "Pliki audio będą nazwane Twoją niestandardową nazwą pliku oraz znacznikiem czasu i zapisane w katalogu: {0}. "
     "Odpowiednie ustawienia można zmienić w oknie Ustawienia.",
     "音频文件将以您自定义的文件名称加上时间戳命名，输出目录为：{0}，可以在设置窗口更改相关设置。"},
    {"timestamp", "timestamp", "znacznik_czasu", "时间戳"},
    {"explanation", "Explanation", "Wyjaśnienie", "解释"},
    {"chat_history", "Realtime conversation", "Rozmowa w czasie rzeczywistym", "实时对话"},
    {"show_explanation", "Show explanation", "Pokaż wyjaśnienie", "显示解释"},
    {"show_chat_history", "Show chat history", "Pokaż historię czatu", "显示对话历史"},
    {"clear", "Clear", "Wyczyść", "清空"},
    {"settings", "Settings", "Ustawienia", "设置"},
    {"ai_model_configuration", "Configure AI model", "Skonfiguruj model AI", "调整AI模型"},
    {"tts_audio_file_name", "TTS audio file name", "Nazwa pliku audio TTS", "TTS语音文件名称"},
    {"folder_to_save_file", "Folder to save the file", "Folder do zapisywania pliku", "保存文件的目录"},
    {"set", "Set", "Ustaw", "设置"},
    {"set_folder", "Set a folder", "Ustaw folder", "设置目录"},
    {"ai_model_temperature", "Temperature", "Temperatura", "温度"},
    {"ai_role_description", "Role description", "Rola systemu", "系统角色"},
    {"ai_requirements", "Requirements", "Rola użytkownika", "用户角色"},
    {"ai_models", "AI models", "Modele AI", "AI 模型"},
    {"ai_provider", "AI Provider", "Dostawca AI", "AI 提供商"},
    {"please_select_ai_provider", "Please select an AI provider.", "Proszę wybrać dostawcę AI.",
     "请选择一个 AI 提供商。"},
    {"openai", "OpenAI", "OpenAI", "OpenAI"},
    {"claude_ai", "Claude AI", "Claude AI", "Claude AI"},
    {"google_gemini", "Google Gemini", "Google Gemini", "Google Gemini"},
    {"ai_model_custom_name", "Model custom name", "Nazwa niestandardowa modelu", "模型自定义名称"},
    {"ai_model_name", "Model name", "Nazwa modelu", "模型名称"},
    {"ai_model_type", "Model Type", "Typ modelu", "模型类型"},
    {"text", "Text", "Tekst", "文本"},
    {"tts", "TTS", "TTS", "TTS"},
    {"name_exists", "The name exists.", "Nazwa istnieje.", "名称已存在。"},
    {"modify", "Modify", "Modyfikuj", "修改"},
    {"remove", "Remove", "Usuń", "删除"},
    {"add", "Add", "Dodaj", "添加"},
    {"save", "Save", "Zapisz", "保存"},
    {"cancel", "Cancel", "Anuluj", "取消"},
    {"api_keys", "API keys", "Klucze API", "API 密钥"},
    {"openai_api_key", "OpenAI API key", "Klucz API OpenAI", "OpenAI API 密钥"},
    {"claude_ai_api_key", "Claude AI API key", "Klucz API Claude AI", "Claude AI API 密钥"},
    {"gemini_api_key", "Gemini API key", "Klucz API Gemini", "Gemini API 密钥"},
    {"openai_api_key_is_not_found", "The app cannot find your OpenAI API key. \nPlease input your OpenAI API key here.",
     "Ponieważ aplikacja nie może znaleźć Twojego klucza API OpenAI, \nproszę wprowadź tutaj swój klucz API OpenAI.",
     "OpenAI API 密钥未找到，请在此输入。"},
    {"openai_api_key_is_saved", "Your OpenAI API key has been saved.", "Twój klucz API OpenAI został zapisany.",
     "OpenAI API 密钥已保存。"},
    {"input_new_openai_api_key", "You may input a new OpenAI API key.", "Możesz wprowadzić nowy klucz API OpenAI.",
     "现在可以输入新的 OpenAI API 密钥。"},
    {"claudeai_api_key_is_not_found",
     "The app cannot find your Claude AI API key. \nPlease input your Claude AI API key here.",
     "Ponieważ aplikacja nie może znaleźć Twojego klucza API Claude AI, \nproszę wprowadź tutaj swój klucz API Claude "
     "AI.",
     "Claude AI API 密钥未找到，请在此输入。"},
    {"claudeai_api_key_is_saved", "Your Claude AI API key has been saved.", "Twój klucz API Claude AI został zapisany.",
     "Claude AI API 密钥已保存。"},
    {"input_new_claudeai_api_key", "You may input a new Claude AI API key.",
     "Możesz wprowadzić nowy klucz API Claude AI.", "现在可以输入新的 Claude AI API 密钥。"},
    {"gemini_api_key_is_not_found", "The app cannot find your Gemini API key. \nPlease input your Gemini API key here.",
     "Ponieważ aplikacja nie może znaleźć Twojego klucza API Gemini, \nproszę wprowadź tutaj swój klucz API Gemini.",
     "Gemini API 密钥未找到，请在此输入。"},
    {"gemini_api_key_is_saved", "Your Gemini API key has been saved.", "Twój klucz API Gemini został zapisany.",
     "Gemini API 密钥已保存。"},
    {"input_new_gemini_api_key", "You may input a new Gemini API key.", "Możesz wprowadzić nowy klucz API Gemini.",
     "现在可以输入新的 Gemini API 密钥。"},
    {"here_is_my", "Here is my ", "To jest ", "这是我"},
    {"translation", "translation", "tłumaczenie", "译好的文本"},
    {"modified_text", "modified text", "zmodyfikowany tekst", "修改好的文本"},
    {"written_text", "written text", "napisany tekst", "写好的文本"},
    {"watch_blackboard", "Please watch the blackboard", "Proszę patrzeć na tablicę", "请看黑板"},
    {"here_is_my_explanation", "Here is my explanation", "To jest moje wyjaśnienie", "这是我的解释"},
    {"software_note",
     "Parlavox is a native Linux desktop assistant that brings hosted AI services from OpenAI, Anthropic and Google "
     "together in one window: translation, writing, teaching, programming, speech and images.\n\nParlavox is developed "
     "by the Parlavox developers as free software. The license of Parlavox and the licenses of the libraries it uses "
     "can be found below.",
     "Parlavox to natywny asystent na pulpit systemu Linux, który łączy w jednym oknie usługi AI firm OpenAI, "
     "Anthropic i Google: tłumaczenie, pisanie, naukę, programowanie, mowę i obrazy.\n\nParlavox jest tworzony przez "
     "twórców Parlavox jako wolne oprogramowanie. Licencję programu Parlavox oraz licencje używanych przez niego "
     "bibliotek można znaleźć poniżej.",
     "Parlavox 是一款原生 Linux 桌面助手，在一个窗口中整合 OpenAI、Anthropic 和 Google 的托管 AI "
     "服务：翻译、写作、教学、编程、语音和图像。\n\nParlavox 由 Parlavox 开发者作为自由软件开发。Parlavox "
     "的许可以及其所用库的许可见下方。"},
    {"back_to_main", "Back to Main", "Powrót", "返回主界面"},
    {"about", "Information", "Informacje", "信息"},
    {"license", "License", "Licencja", "许可"},
    {"app_license", "Parlavox License", "Licencja Parlavox", "Parlavox 许可"},
    {"app_license_text", "Parlavox is free software, released under the MIT License.\n\n" MIT_LICENSE_TEXT,
     "Parlavox jest wolnym oprogramowaniem udostępnianym na licencji MIT. Wiążący jest poniższy angielski tekst "
     "licencji.\n\n" MIT_LICENSE_TEXT,
     "Parlavox 是依据 MIT 许可证发布的自由软件。以下英文许可文本为具有约束力的版本。\n\n" MIT_LICENSE_TEXT},
    {"library_licenses", "Licenses of libraries", "Licencje bibliotek", "库文件许可"},
    {"library_licenses_note",
     "Parlavox uses the following libraries, dynamically linked and unmodified, each listed with its license.",
     "Parlavox korzysta z poniższych bibliotek, dołączanych dynamicznie i bez zmian; przy każdej podano jej licencję.",
     "Parlavox 以动态链接方式使用以下未经修改的库，每个库均附有其许可信息。"},
    // Hints of the main window: {0} is a model type or provider name, {1} the place in the settings window (from
    // this table's own texts).
    {"no_model_hint",
     "No model of the type “{0}” has been added yet. Add one in {1}, where you can choose from the provider's list.",
     "Nie dodano jeszcze żadnego modelu typu „{0}”. Dodaj go w: {1}, gdzie można go wybrać z listy dostawcy.",
     "尚未添加“{0}”类型的模型。请在“{1}”中添加，可从提供商的列表中选择。"},
    {"no_api_key_hint", "No API key for {0} has been saved, so this model cannot answer. Add the key in {1}.",
     "Nie zapisano klucza API dla {0}, więc ten model nie może odpowiedzieć. Dodaj klucz w: {1}.",
     "尚未保存 {0} 的 API 密钥，因此该模型无法回复。请在“{1}”中添加密钥。"},
    // The visible caption of this entry has no text of its own; screen readers still need a name.
    {"output_compression_name", "Output compression (%)", "Kompresja obrazu (%)", "输出压缩率 (%)"},
    // An attached file that was sent with replacement characters for the bytes that are not UTF-8.
    {"attachment_text_repaired",
     "Parts of this file are not UTF-8 text; they were sent as replacement characters (\uFFFD).",
     "Części tego pliku nie są tekstem UTF-8; wysłano je jako znaki zastępcze (\uFFFD).",
     "此文件的部分内容不是 UTF-8 文本，已作为替换字符（\uFFFD）发送。"},
    // A compression entry whose text is not a percentage; {0} is the number a request carries meanwhile.
    {"compression_not_a_percentage", "Not a whole number from 0 to 100: {0} is sent instead.",
     "To nie jest liczba całkowita od 0 do 100: zamiast niej wysyłana jest wartość {0}.",
     "这不是 0 到 100 之间的整数：将改为发送 {0}。"},
    // Texts of the settings dialog.
    {"openai_base_url", "OpenAI address", "Adres OpenAI", "OpenAI 地址"},
    {"anthropic_base_url", "Anthropic address", "Adres Anthropic", "Anthropic 地址"},
    {"gemini_base_url", "Gemini address", "Adres Gemini", "Gemini 地址"},
    {"base_url_note", "Service addresses. Leave a field empty to use the service's own address.",
     "Adresy usług. Pozostaw pole puste, aby użyć adresu samej usługi.", "服务地址。留空则使用该服务的默认地址。"},
    {"base_url_unusable",
     "This address is not used: the service's own address is. Use https, or plain http only for this computer or "
     "the local network (10.x, 172.16-31.x, 192.168.x, fc00::/7, names ending in .local).",
     "Ten adres nie jest używany; używany jest adres samej usługi. Użyj https albo zwykłego http tylko dla tego "
     "komputera lub sieci lokalnej (10.x, 172.16-31.x, 192.168.x, fc00::/7, nazwy kończące się na .local).",
     "此地址不会被使用，将使用该服务的默认地址。请使用 https；普通 http 仅限本机或局域网（10.x、172.16-31.x、"
     "192.168.x、fc00::/7、以 .local 结尾的名称）。"},
    {"model_name_invalid_characters",
     "The model custom name and the model name cannot contain \",\", \"=\" or line breaks.",
     "Nazwa niestandardowa modelu i nazwa modelu nie mogą zawierać znaków \",\", \"=\" ani podziałów wiersza.",
     "模型自定义名称和模型名称不能包含“,”、“=”或换行符。"},
    {"api_key_not_stored", "The system keyring could not store the key. Please unlock the keyring and try again.",
     "Systemowy pęk kluczy nie mógł zapisać klucza. Odblokuj pęk kluczy i spróbuj ponownie.",
     "系统密钥环无法保存该密钥。请解锁密钥环后重试。"},
    {"choose_from_provider_list", "Choose from the provider's list", "Wybierz z listy dostawcy", "从提供商列表中选择"},
    {"model_list_search", "Search models", "Szukaj modeli", "搜索模型"},
    {"model_list_loading", "Asking the provider for its models…", "Pobieranie listy modeli od dostawcy…",
     "正在向提供商获取模型列表…"},
    {"model_list_empty", "The provider lists no models.", "Dostawca nie podaje żadnych modeli.",
     "提供商没有列出任何模型。"},
    {"model_list_registered", "registered", "zarejestrowany", "已注册"},
    // {0} is the provider's name.
    {"model_list_no_key", "No API key for {0} has been saved. Add it under API keys, or type the model id.",
     "Nie zapisano klucza API dla {0}. Dodaj go w sekcji Klucze API albo wpisz identyfikator modelu.",
     "尚未保存 {0} 的 API 密钥。请在“API 密钥”中添加，或直接输入模型 ID。"},
    // {0} is what the service or the connection said.
    {"model_list_failed", "The list could not be loaded: {0}", "Nie udało się wczytać listy: {0}", "无法加载列表：{0}"},
    {"model_list_unreadable", "The provider's answer is not a model list: {0}",
     "Odpowiedź dostawcy nie jest listą modeli: {0}", "提供商的回复不是模型列表：{0}"},
    {"api_key_checking", "Asking the keyring\u2026 If it asks for its password, enter it in the keyring's own window.",
     "Odpytywanie pęku kluczy\u2026 Jeśli poprosi o hasło, wpisz je w jego własnym oknie.",
     "正在查询密钥环\u2026 如果它要求输入密码，请在密钥环自己的窗口中输入。"},
    {"api_key_kept_in_keyring", "It is kept in the system keyring.", "Jest przechowywany w systemowym pęku kluczy.",
     "它保存在系统密钥环中。"},
    {"api_key_from_environment",
     "This key is taken from the environment variable {0}; it is not saved. Enter a key here to keep one in the "
     "keyring.",
     "Ten klucz pochodzi ze zmiennej środowiskowej {0}; nie jest zapisany. Wpisz tu klucz, aby przechowywać go w "
     "pęku kluczy.",
     "此密钥取自环境变量 {0}，并未保存。在此输入密钥即可将其保存到密钥环中。"},
    {"api_key_in_settings_file", "This key is kept in the settings file Parlavox.ini, because no keyring is running.",
     "Ten klucz jest przechowywany w pliku ustawień Parlavox.ini, ponieważ nie działa żaden pęk kluczy.",
     "由于没有运行中的密钥环，此密钥保存在设置文件 Parlavox.ini 中。"},
    {"api_key_in_settings_file_keyring_running",
     "This key is kept in the settings file Parlavox.ini, not in the keyring. Enter it again with Modify to move "
     "it into the keyring.",
     "Ten klucz jest przechowywany w pliku ustawień Parlavox.ini, a nie w pęku kluczy. Wpisz go ponownie przez "
     "Modyfikuj, aby przenieść go do pęku kluczy.",
     "此密钥保存在设置文件 Parlavox.ini 中，而不在密钥环中。点击“修改”重新输入即可将其移入密钥环。"},
    {"api_key_keyring_locked",
     "The keyring is locked, so this key cannot be read. Unlock the keyring, or enter the key again.",
     "Pęk kluczy jest zablokowany, więc nie można odczytać tego klucza. Odblokuj pęk kluczy albo wpisz klucz "
     "ponownie.",
     "密钥环已锁定，无法读取此密钥。请解锁密钥环，或重新输入密钥。"},
    {"api_key_not_removed", "The system keyring could not remove the key. Please unlock the keyring and try again.",
     "Systemowy pęk kluczy nie mógł usunąć klucza. Odblokuj pęk kluczy i spróbuj ponownie.",
     "系统密钥环无法删除该密钥。请解锁密钥环后重试。"},
    {"output_file_type", "File type", "Typ pliku", "文件类型"},
    // A request whose model the service has shut down or does not know: {0} is the model id, {1} the place in the
    // settings window, {2} the caption of the button there that lists the provider's models.
    {"model_unavailable", "The model {0} is shut down or unknown to the service. Choose another under {1} (“{2}”).",
     "Model {0} został wyłączony albo usługa go nie zna. Wybierz inny w: {1} („{2}”).",
     "模型 {0} 已停用或该服务无法识别。请在“{1}”中另选一个模型（“{2}”）。"},
    // A model the provider lists with a shutdown date in the coming weeks; {0} is that date (YYYY-MM-DD).
    {"model_list_until", "until {0}", "do {0}", "至 {0}"},
    // The visible caption of the GPT image models' compression entry (screen readers say output_compression_name).
    {"output_compression_caption", "Compression (%)", "Kompresja (%)", "压缩率 (%)"},
    // The resolution of a Gemini image model's picture (1K, 2K, 4K).
    {"gemini_image_size", "Resolution", "Rozdzielczość", "分辨率"},
    // Added to an image's log entry; {0} lists the options the model refused, as "Caption: value".
    {"image_options_left_out", "The model did not accept these options, so the picture was made without them: {0}.",
     "Model nie przyjął tych opcji, więc obraz powstał bez nich: {0}.",
     "模型不接受以下选项，因此生成图像时未使用它们：{0}。"},
    // A saved conversation's parts and the marks of exchanges that ended without an answer.
    {"conversation_export_user", "User", "Użytkownik", "用户"},
    {"conversation_export_answer", "Answer", "Odpowiedź", "回答"},
    {"conversation_export_file", "File", "Plik", "文件"},
    {"conversation_export_failed", "Failed", "Nieudane", "失败"},
    {"conversation_export_stopped", "Stopped", "Zatrzymane", "已停止"},
    {"conversation_export_cut_off", "Cut off", "Przerwane", "已中断"},
    {"conversation_export_closed", "Cut off: the program was closed", "Przerwane: program został zamknięty",
     "已中断：程序已关闭"},
    {"conversation_export_streaming", "Still arriving", "Jeszcze napływa", "仍在接收"},
    // Said once in the main window when the kept conversations cannot be used; {0} is where the old file now lies,
    // or the reason.
    {"conversations_moved_aside",
     "Your kept conversations could not be read. The file was set aside as {0}; Parlavox starts with none.",
     "Nie udało się odczytać zachowanych rozmów. Plik odłożono jako {0}; Parlavox zaczyna bez nich.",
     "无法读取已保存的对话。该文件已另存为 {0}；Parlavox 将从空白开始。"},
    {"conversations_not_kept", "Conversations cannot be kept on this computer ({0}). Your work stays open until you close Parlavox.",
     "Rozmów nie można zachować na tym komputerze ({0}). Twoja praca zostaje otwarta do zamknięcia programu Parlavox.",
     "无法在此计算机上保存对话（{0}）。在关闭 Parlavox 之前，你的工作仍然保留。"},
    {"conversations_not_saved", "Conversations cannot be saved: {0}. Your work stays open until you close Parlavox.",
     "Nie można zapisać rozmów: {0}. Twoja praca zostaje otwarta do zamknięcia programu Parlavox.",
     "无法保存对话：{0}。在关闭 Parlavox 之前，你的工作仍然保留。"},
    // The window of a role's past conversations; {0} is the role's name.
    {"history_title", "History: {0}", "Historia: {0}", "历史记录：{0}"},
    // Opens the shown role's past conversations (Ctrl+H).
    {"history_button", "History…", "Historia…", "历史记录…"},
    {"history_search", "Search past conversations", "Szukaj we wcześniejszych rozmowach", "搜索以往的对话"},
    {"history_list", "Past conversations", "Wcześniejsze rozmowy", "以往的对话"},
    {"history_reading", "Chosen conversation", "Wybrana rozmowa", "所选对话"},
    {"history_none", "No past conversations yet.", "Nie ma jeszcze wcześniejszych rozmów.", "还没有以往的对话。"},
    {"history_no_match", "No past conversation holds these words.", "Żadna wcześniejsza rozmowa nie zawiera tych słów.",
     "没有包含这些词语的以往对话。"},
    {"history_unreadable", "The past conversations cannot be read.", "Nie można odczytać wcześniejszych rozmów.",
     "无法读取以往的对话。"},
    {"history_continue", "Continue", "Kontynuuj", "继续"},
    {"history_export", "Export…", "Eksportuj…", "导出…"},
    {"history_delete", "Delete", "Usuń", "删除"},
    {"close", "Close", "Zamknij", "关闭"},
    // Asked before a past conversation is removed; in the detail, {0} is its first line.
    {"history_delete_question", "Delete this conversation for good?", "Usunąć tę rozmowę na zawsze?",
     "要永久删除此对话吗？"},
    {"history_delete_detail", "“{0}” cannot be brought back afterwards.", "Rozmowy „{0}” nie da się potem przywrócić.",
     "“{0}”删除后无法恢复。"},
    // Saving a conversation to a file of the user's choice.
    {"save_conversation", "Save Conversation", "Zapisz rozmowę", "保存对话"},
    // The chat history's context menu item (Ctrl+S).
    {"save_conversation_menu", "Save Conversation…", "Zapisz rozmowę…", "保存对话…"},
    {"save_conversation_markdown", "Markdown (*.md)", "Markdown (*.md)", "Markdown (*.md)"},
    {"save_conversation_plain_text", "Plain text (*.txt)", "Zwykły tekst (*.txt)", "纯文本 (*.txt)"},
    // {0} is the file's name, {1} its folder.
    {"save_conversation_replace_question", "A file named “{0}” already exists. Replace it?",
     "Plik o nazwie „{0}” już istnieje. Zastąpić go?", "名为“{0}”的文件已存在。要替换它吗？"},
    {"save_conversation_replace_detail", "Its content in “{1}” will be lost.",
     "Jego zawartość w „{1}” zostanie utracona.", "“{1}”中该文件的内容将会丢失。"},
    {"save_conversation_replace", "Replace", "Zastąp", "替换"},
    // {0} is the file's full path, {1} what the system said.
    {"save_conversation_failed", "The conversation could not be saved to “{0}”: {1}",
     "Nie udało się zapisać rozmowy w „{0}”: {1}", "无法将对话保存到“{0}”：{1}"},
    // The button over a code block in an answer that copies the block's code.
    {"code_block_copy", "Copy", "Kopiuj", "复制"},
    // What screen readers say for that button: {0} is the block's number in the answer, {1} its language.
    {"code_block_copy_name", "Copy code block {0} ({1})", "Kopiuj blok kodu {0} ({1})", "复制代码块 {0}（{1}）"},
    {"code_block_copy_name_plain", "Copy code block {0}", "Kopiuj blok kodu {0}", "复制代码块 {0}"},
    // The header of a code block whose fence names no language.
    {"code_block_no_language", "Code", "Kod", "代码"},
    // Settings → Advanced: keeping each role's work after the program closes, and removing all of it.
    {"keep_conversations", "Keep conversations after closing", "Zachowuj rozmowy po zamknięciu programu",
     "关闭程序后保留对话"},
    {"delete_all_conversations", "Delete All Conversations…", "Usuń wszystkie rozmowy…", "删除所有对话…"},
    {"keep_conversations_off_question", "Turn off keeping conversations?", "Wyłączyć zachowywanie rozmów?",
     "要关闭保留对话吗？"},
    {"keep_conversations_off_detail",
     "Every kept conversation is deleted from this computer, and nothing is kept until you turn this on again.",
     "Wszystkie zachowane rozmowy zostaną usunięte z tego komputera i nic nie będzie zachowywane, dopóki nie "
     "włączysz tego ponownie.",
     "所有已保留的对话都将从此计算机中删除，在你重新开启此选项之前不会保留任何内容。"},
    {"keep_conversations_off", "Turn Off and Delete", "Wyłącz i usuń", "关闭并删除"},
    {"delete_all_conversations_question", "Delete all kept conversations?", "Usunąć wszystkie zachowane rozmowy?",
     "要删除所有已保留的对话吗？"},
    {"delete_all_conversations_detail",
     "Every role's kept work and all past conversations are removed from this computer. This cannot be undone.",
     "Zachowana praca wszystkich ról i wszystkie wcześniejsze rozmowy zostaną usunięte z tego komputera. Tego nie "
     "można cofnąć.",
     "所有角色已保留的工作和全部以往对话都将从此计算机中删除。此操作无法撤销。"},
    {"delete_all_conversations_confirm", "Delete All", "Usuń wszystko", "全部删除"},
    // A request with pictures or documents whose model does not read them, or an image request that edits a
    // picture with a model that only makes new ones; {0} is the model id.
    {"model_takes_no_pictures", "This model does not take pictures: {0}", "Ten model nie przyjmuje obrazów: {0}",
     "此模型不接受图片：{0}"},
    {"model_takes_no_documents", "This model does not take documents: {0}", "Ten model nie przyjmuje dokumentów: {0}",
     "此模型不接受文档：{0}"},
    {"model_cannot_edit_pictures", "This model cannot edit pictures: {0}",
     "Ten model nie potrafi edytować obrazów: {0}", "此模型无法编辑图片：{0}"},
    // Why an attached file was not sent, shown on its chip.
    {"attachment_not_media_or_text", "The file is neither a picture, a PDF nor text.",
     "Plik nie jest ani obrazem, ani plikiem PDF, ani tekstem.", "该文件既不是图片，也不是 PDF 或文本。"},
    {"attachment_pdf_too_large", "The PDF is larger than 32 MB, more than the services take.",
     "Plik PDF jest większy niż 32 MB, a tak dużych usługi nie przyjmują.",
     "该 PDF 大于 32 MB，超出了服务可接受的大小。"},
    {"attachment_pdf_too_many_pages", "The PDF has more than 100 pages, more than the services take.",
     "Plik PDF ma ponad 100 stron, a tak długich usługi nie przyjmują.",
     "该 PDF 超过 100 页，超出了服务可接受的页数。"},
    {"attachment_picture_unscalable", "The picture is larger than the services take and cannot be scaled down.",
     "Obraz jest większy, niż przyjmują usługi, i nie można go zmniejszyć.",
     "该图片超出了服务可接受的大小，且无法缩小。"},
    {"remove_picture", "Remove picture", "Usuń obraz", "删除图片"},
    {"picture_not_pasted", "The pasted picture could not be saved: {0}", "Nie udało się zapisać wklejonego obrazu: {0}",
     "无法保存粘贴的图片：{0}"},
};

#undef MIT_LICENSE_TEXT

} // namespace

// Gives access to the rows without copying them; the array has static storage, so the span stays
// valid for the whole run. Rows come in the order they are written, which groups them by purpose
// and not by key: "context_select_all" stands before "ai_role". A lookup must therefore compare
// keys one by one or build its own index, as a binary search would miss entries.
std::span<const UiTextRow> uiTextRows() {
    // The span takes its length from the array type, so an added or removed row needs no count to
    // be changed.
    return rows;
}
