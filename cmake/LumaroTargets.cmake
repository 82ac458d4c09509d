# Warnings for our own code only; third-party headers come in as system includes.
function(lumaro_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
endfunction()
